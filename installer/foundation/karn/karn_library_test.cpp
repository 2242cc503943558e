// Other programs load the library by absolute path and bind its functions by their plain names.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "installer/foundation/karn/karn.h"

namespace {

const char* const kExported[] = {
    "karnOpenSession", "karnOpenSessionNoCreate", "karnSessionCommit", "karnSessionRollback", "karnCloseSession",
    "karnAddCollection", "karnRemoveCollection", "karnGetCollections", "karnGetCollection",
    "karnGetCollectionPayloads", "karnAddPayload", "karnRemovePayload", "karnGetPayloads", "karnGetPayload",
    "karnGetPayloadCollections", "karnSetInstallState", "karnGetInstallState", "karnAddPayloadConstraint",
    "karnRemovePayloadConstraint", "karnGetPayloadConstraint", "karnGetUpgradedPayloadsKeysAndValues",
    "karnSetCollectionData", "karnGetCollectionData", "karnGetCollectionDataKeys",
    "karnGetCollectionDataKeysAndValues", "karnRemoveCollectionData", "karnRemoveCollectionDomainData",
    "karnSetPayloadData", "karnGetPayloadData", "karnGetPayloadDataKeys", "karnGetPayloadDataKeysAndValues",
    "karnRemovePayloadData", "karnRemovePayloadDomainData", "rqdOpenSession", "rqdCloseSession",
    "rqdGetDomainDataSubdomains", "rqdGetDomainDataKeys", "rqdGetDomainData", "rqdSetDomainData",
    "rqdRemoveDomainData",
};

class KarnLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        handle = ::dlopen(KARN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << ::dlerror();
    }
    void TearDown() override {
        if (handle) ::dlclose(handle);
    }
    void* handle = nullptr;
};

TEST_F(KarnLibrary, LoadsByAbsolutePathAndResolvesEveryPlainName) {
    ASSERT_EQ(std::string(KARN_LIBRARY_PATH).front(), '/');
    for (const char* name : kExported) EXPECT_NE(::dlsym(handle, name), nullptr) << name;
}

TEST_F(KarnLibrary, BoundFunctionsWork) {
    using Open = karnStatus (*)(karniSession**);
    using Close = karnStatus (*)(karniSession*);
    using GetPayloads = karnStatus (*)(karniSession*, karnInstallState, char const***);
    auto open = reinterpret_cast<Open>(::dlsym(handle, "karnOpenSessionNoCreate"));
    auto getPayloads = reinterpret_cast<GetPayloads>(::dlsym(handle, "karnGetPayloads"));
    auto close = reinterpret_cast<Close>(::dlsym(handle, "karnCloseSession"));
    ASSERT_TRUE(open && getPayloads && close);
    karniSession* s = reinterpret_cast<karniSession*>(1);
    EXPECT_EQ(open(&s), 8);  // the test's empty root has no database yet
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(getPayloads(nullptr, 0, nullptr), 10);
    EXPECT_EQ(close(nullptr), 10);
}

}  // namespace

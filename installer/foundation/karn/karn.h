#pragma once
// The payload database's plain function interface. Every function is exported under its plain
// (unmangled) name from libvelmor_karn, which other programs load at run time and bind by name.
// Texts and lists handed out belong to the session and stay valid until it is closed.

#ifdef __cplusplus
extern "C" {
#endif

typedef int karnStatus;
enum {
    karnStatusOK = 0,
    karnStatusFailed = 1,
    karnStatusNoMemory = 3,
    karnStatusIOError = 4,
    karnStatusSchemaMissing = 5,
    karnStatusConstraint = 6,
    karnStatusNotFound = 8,
    karnStatusNoStore = 9,
    karnStatusBadArgument = 10,
    karnStatusAccessDenied = 11,
    karnStatusDatabaseError = 12,
    karnStatusNewerSchema = 13,
    karnStatusBusy = 14,
    karnStatusConflict = 16,
    karnStatusSuperseded = 17
};

typedef int karnInstallState;
enum {
    karnInstallStateNotInstalled = 0,
    karnInstallStateInstalled = 2,
    karnInstallStateAny = 4
};

typedef int karnDomain;

enum {
    karnConstraintConflicts = 0,
    karnConstraintUpgrades = 1,
    karnConstraintRequires = 2
};

typedef struct karniSession karniSession;

typedef struct karnCollectionInfo {
    char const* collectionID;
    char const* collectionPayloadID;
    int tsInstalled;
    int tsModified;
} karnCollectionInfo;

typedef struct karnPayloadInfo {
    char const* payloadID;
    char const* productFamily;
    char const* productName;
    char const* version;
    char const* signature;
} karnPayloadInfo;

// Sessions
karnStatus karnOpenSession(karniSession** s);
karnStatus karnOpenSessionNoCreate(karniSession** s);
karnStatus karnSessionCommit(karniSession* s);
karnStatus karnSessionRollback(karniSession* s);
karnStatus karnCloseSession(karniSession* s);

// Collections
karnStatus karnAddCollection(karniSession* s, char const* collectionID, char const* collectionPayloadID);
karnStatus karnRemoveCollection(karniSession* s, char const* collectionID);
karnStatus karnGetCollections(karniSession* s, char const*** ids);
karnStatus karnGetCollection(karniSession* s, char const* collectionID, karnCollectionInfo* info);
karnStatus karnGetCollectionPayloads(karniSession* s, karnInstallState state, char const* collectionID,
                                     char const*** ids);

// Payloads
karnStatus karnAddPayload(karniSession* s, char const* collectionID, char const* payloadID,
                          char const* productFamily, char const* productName, char const* version,
                          char const* signature, char const** conflicts, char const** upgrades);
karnStatus karnRemovePayload(karniSession* s, char const* payloadID);
karnStatus karnGetPayloads(karniSession* s, karnInstallState state, char const*** ids);
karnStatus karnGetPayload(karniSession* s, char const* payloadID, karnPayloadInfo* info);
karnStatus karnGetPayloadCollections(karniSession* s, karnInstallState state, char const* payloadID,
                                     char const*** ids);
karnStatus karnSetInstallState(karniSession* s, char const* collectionID, char const* payloadID,
                               karnInstallState state);
karnStatus karnGetInstallState(karniSession* s, char const* collectionID, char const* payloadID,
                               karnInstallState* state);

// Constraints and upgrades
karnStatus karnAddPayloadConstraint(karniSession* s, char const* payloadID, int type, char const* payloadIDb);
karnStatus karnRemovePayloadConstraint(karniSession* s, char const* payloadID, int type,
                                       char const* payloadIDb);
karnStatus karnGetPayloadConstraint(karniSession* s, char const* payloadID, int type, char const*** ids);
karnStatus karnGetUpgradedPayloadsKeysAndValues(karniSession* s, char const*** pairs);

// Collection data
karnStatus karnSetCollectionData(karniSession* s, char const* collectionID, karnDomain domain, char const* key,
                                 char const* value);
karnStatus karnGetCollectionData(karniSession* s, char const* collectionID, karnDomain domain, char const* key,
                                 char const** value);
karnStatus karnGetCollectionDataKeys(karniSession* s, char const* collectionID, karnDomain domain,
                                     char const*** keys);
karnStatus karnGetCollectionDataKeysAndValues(karniSession* s, char const* collectionID, karnDomain domain,
                                              char const*** pairs);
karnStatus karnRemoveCollectionData(karniSession* s, char const* collectionID, karnDomain domain,
                                    char const* key);
karnStatus karnRemoveCollectionDomainData(karniSession* s, char const* collectionID, karnDomain domain);

// Payload data
karnStatus karnSetPayloadData(karniSession* s, char const* payloadID, karnDomain domain, char const* key,
                              char const* value);
karnStatus karnGetPayloadData(karniSession* s, char const* payloadID, karnDomain domain, char const* key,
                              char const** value);
karnStatus karnGetPayloadDataKeys(karniSession* s, char const* payloadID, karnDomain domain, char const*** keys);
karnStatus karnGetPayloadDataKeysAndValues(karniSession* s, char const* payloadID, karnDomain domain,
                                           char const*** pairs);
karnStatus karnRemovePayloadData(karniSession* s, char const* payloadID, karnDomain domain, char const* key);
karnStatus karnRemovePayloadDomainData(karniSession* s, char const* payloadID, karnDomain domain);

// The domain-data store: (domain, subdomain, key, value) rows in their own file beside the
// payload database, with the same statuses and session rules.
karnStatus rqdOpenSession(karniSession** s);
karnStatus rqdCloseSession(karniSession* s);
karnStatus rqdGetDomainDataSubdomains(karniSession* s, karnDomain domain, char const*** subdomains);
karnStatus rqdGetDomainDataKeys(karniSession* s, karnDomain domain, char const* subdomain, char const*** keys);
karnStatus rqdGetDomainData(karniSession* s, karnDomain domain, char const* subdomain, char const* key,
                            char const** value);
karnStatus rqdSetDomainData(karniSession* s, karnDomain domain, char const* subdomain, char const* key,
                            char const* value);
karnStatus rqdRemoveDomainData(karniSession* s, karnDomain domain, char const* subdomain, char const* key);

#ifdef __cplusplus
}
#endif

#pragma once
// One payload entry of the deployment file ("Payload" under "Payloads").
#include "installer/foundation/XmlBinding.h"

namespace DeploymentFile {

class PayloadData : public XmlBackedObject {
public:
    explicit PayloadData(XmlNode node) : XmlBackedObject(std::move(node)) {}
    PayloadData(const PayloadData&) = default;
    PayloadData& operator=(const PayloadData&) = default;
    ~PayloadData() override = default;

    XmlAttributeValue VelmorCode() { return XmlAttributeValue("velmorCode", this); }
    XmlProperty Action() { return XmlProperty("Action", this, GetDocument()); }
};

}  // namespace DeploymentFile

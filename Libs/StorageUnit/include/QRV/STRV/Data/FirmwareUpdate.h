#pragma once
// The request of a firmware update: the image already copied onto the unit.
#include <QRV/STRV/Helpers/Serializer.h>

#include <string>

namespace QRV::STRV::Data {

class FirmwareUpdate : public Helpers::ISerializableWithParams<FirmwareUpdate> {
public:
    FirmwareUpdate() = default;
    explicit FirmwareUpdate(std::string path) : Path(std::move(path)) {}

    std::string Path; // the image file on the unit

    void Clear() override { Path.clear(); }
    void DoSerialize(Helpers::KLVSerializer& klv) const { klv.AddItem(kPath, Path); }
    bool DoDeserialize(const Helpers::KLVSerializer& klv) { return klv.ReadItem(kPath, Path); }

private:
    static constexpr Helpers::Key kPath{"Path"};
};

} // namespace QRV::STRV::Data

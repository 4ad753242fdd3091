#pragma once
// The hardware description file: a JSON document ("/tmp/hardware" under the
// file root) that describes what the server is made of, and the process-wide
// description read from it at first use.

#include <iosfwd>
#include <string>

#include "Dependencies/EnumStringAssociation.h"
#include "Dependencies/ServerHardware.h"

namespace Json {
class Value;
}

namespace Qrv::Tavrolix::Hardware {

// Writes and reads the description document. A serializer builds its tables
// when constructed; make one per read or write.
//
// Reading never throws: a member whose JSON type cannot be read as asked
// counts as missing and takes its own default; a text that is not JSON, or a
// root that is neither an object nor null, gives the default description
// (revision "0.00").
class ServerHardwareSerializer
{
public:
    ServerHardwareSerializer();
    virtual ~ServerHardwareSerializer() = default;

    // Assigns the document's members to `value`, which becomes an object;
    // members it already has otherwise are left alone.
    void Serialize(const ServerHardware& hardware, Json::Value& value) const;
    // Styled, three-space indentation.
    void Serialize(const ServerHardware& hardware, std::ostream& stream) const;
    // Styled (indented) or compact (one line).
    std::string Serialize(const ServerHardware& hardware, bool styled) const;

    ServerHardware Deserialize(const Json::Value& value) const;
    ServerHardware Deserialize(std::istream& stream) const;
    ServerHardware Deserialize(const std::string& text) const;

private:
    template <class E>
    using Table = Qrv::Tavrolix::Configuration::Utils::EnumStringAssociation<E>;

    ServerHardware Read(const Json::Value& value) const;
    std::shared_ptr<VideoBoard> ReadVideoBoard(const Json::Value& value) const;

    Table<ServerHardware::AudioBoardFeatures> audioBoardFeatures_;
    Table<ServerHardware::ControllerBoard> controllerBoard_;
    Table<ServerHardware::Chassis> chassis_;
    Table<ServerHardware::PSU> psu_;
    Table<MultiviewerBoard::MultiviewerType> multiviewerType_;
    Table<ServerHardware::GigabitInterface> gigabitInterface_;
    Table<VideoBoard::Type> videoBoardType_;
    Table<GV4::InterfaceType> gv4InterfaceType_;
    Table<GV4::Module::InterfaceType> moduleInterfaceType_;
    Table<ServerHardware::PCBoard> pcBoard_;
    Table<ServerHardware::ZGNCapabilities> zgnCapabilities_;
    Table<ServerHardware::Keyboard> keyboard_;
    Table<ServerHardware::Storage> storage_;
    Table<ServerHardware::ZoltRAM> ramSize_;
};

} // namespace Qrv::Tavrolix::Hardware

namespace Qrv::Tavrolix::Configuration::System {

// Holds one description, read from the file when constructed.
class SystemHardware
{
public:
    // The default description, replaced by the file's when it can be opened.
    SystemHardware();
    virtual ~SystemHardware() = default;

    const Qrv::Tavrolix::Hardware::ServerHardware& GetServerHardware() const { return hardware_; }
    // Replaces the held description and rewrites the file (temporary file in
    // the same folder, then rename; a failure leaves the old file and is not
    // reported).
    void SetServerHardware(const Qrv::Tavrolix::Hardware::ServerHardware& hardware);

    // "/tmp/hardware", resolved through the file root when used.
    static std::string hardwareFilePath;

private:
    Qrv::Tavrolix::Hardware::ServerHardware hardware_;
};

// The process-wide instance: built, and the file read, on the first call
// (safe against concurrent first calls); lives until the process ends.
SystemHardware& HardwareInstance();
const Qrv::Tavrolix::Hardware::ServerHardware& Hardware();
// Must not run while other threads read the description; nothing in the
// system calls it.
void Hardware(const Qrv::Tavrolix::Hardware::ServerHardware& hardware);
// The description in the file now; the process-wide one is not touched.
Qrv::Tavrolix::Hardware::ServerHardware GetHardwareFromFile();

} // namespace Qrv::Tavrolix::Configuration::System

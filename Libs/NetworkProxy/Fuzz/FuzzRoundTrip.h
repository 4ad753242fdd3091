#pragma once
// Shared property of the record fuzz targets: reading arbitrary bytes never
// crashes or reads past them, and a record that reads true writes bytes that
// read back to an equal record.
#include <QRV/Generic/Endianness.h>
#include <QRV/Tevo/DataModel/Monitoring.h>
#include <QRV/Tevo/Node.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "QrvFuzz.h"

namespace FuzzRecords {

template <typename T>
void Check(const std::uint8_t* data, std::size_t size, QRV::Generic::Endianness::endian order)
{
    // An exact copy, so that any read past the input lands outside the allocation.
    std::vector<std::uint8_t> copy(data, data + size);
    T record;
    if (!record.FromKLV(copy.data(), static_cast<std::uint32_t>(copy.size()), order))
        return;
    std::vector<std::uint8_t> bytes;
    if (!record.ToKLV(bytes, order))
        std::abort();
    T back;
    if (!back.FromKLV(bytes.data(), static_cast<std::uint32_t>(bytes.size()), order) || !(back == record))
        std::abort();
}

template <typename T>
void CheckBothOrders(const std::uint8_t* data, std::size_t size)
{
    Check<T>(data, size, QRV::Generic::Endianness::little);
    Check<T>(data, size, QRV::Generic::Endianness::big);
}

// A record's bytes in the order its reader takes by default (little-endian)
// and in big-endian order.
template <typename T>
void AddSeed(QrvFuzz::SeedWriter& seeds, const std::string& name, const T& record)
{
    for (auto order : {QRV::Generic::Endianness::little, QRV::Generic::Endianness::big}) {
        std::vector<std::uint8_t> bytes;
        if (!record.ToKLV(bytes, order))
            QrvFuzz::SeedWriter::Fail("cannot write the record of seed " + name);
        seeds.Add(name + (order == QRV::Generic::Endianness::little ? "-le" : "-be"), bytes);
    }
}

// Sample records of the proxy's protocol.
inline QRV::Tevo::Service SampleService(const char* name, std::uint16_t port)
{
    return QRV::Tevo::Service(name, "replay server messaging", "192.168.10.21", QRV::Tevo::Port(port), "tcp");
}

inline QRV::Tevo::Node SampleNode(const char* id, std::uint16_t number)
{
    QRV::Tevo::Node node{QRV::Tevo::NodeId(id), QRV::Tevo::NetNumber(number), QRV::Tevo::Node::Allowed};
    node.AddService(SampleService("messaging", 9100));
    node.AddService(SampleService("monitoring", 0));
    node.SetAsServer(true);
    return node;
}

// A monitoring record of the network: `machines` machines of `sfps` SFPs
// each (link up, a few errors).
inline QRV::Tevo::DataModel::NetworkMonitoringInfo SampleMonitoring(unsigned machines, unsigned sfps)
{
    namespace DM = QRV::Tevo::DataModel;
    DM::SFPInfo sfp;
    sfp.SetCrcError(3);
    sfp.SetPacketCounter(100000);
    sfp.SetLinkStatus(1);
    DM::LocalMonitoringInfo machine;
    machine.SetSFPs(std::vector<DM::SFPInfo>(sfps, sfp));
    DM::NetworkMonitoringInfo info;
    info.SetInfos(std::vector<DM::LocalMonitoringInfo>(machines, machine));
    info.SetDbSize(4096);
    return info;
}

} // namespace FuzzRecords

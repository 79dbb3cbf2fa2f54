#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tapegrove {

// The system's view of the optical drives: what lsblk and udev say about them,
// and the two ways of opening a tray. Tests answer with canned texts.
class DiscDrives {
public:
    virtual ~DiscDrives() = default;
    // `lsblk --json --bytes --nodeps -o NAME,PATH,TYPE,SIZE,LABEL,MODEL`; absent when it cannot run.
    virtual std::optional<QByteArray> listBlockDevices() = 0;
    // `udevadm info --query=property` of a device path; absent when it cannot run.
    virtual std::optional<QByteArray> udevProperties(const QString& device) = 0;
    // The CDROMEJECT request on a non-blocking open of the device.
    virtual bool ejectByRequest(const QString& device) = 0;
    // The eject program, with the device or, when empty, the default drive; its exit status,
    // -1 when it cannot be started.
    virtual int ejectProgram(const QString& device) = 0;
};

// The real drives, through lsblk, udevadm, the ioctl and /usr/bin/eject.
class SystemDiscDrives final : public DiscDrives {
public:
    std::optional<QByteArray> listBlockDevices() override;
    std::optional<QByteArray> udevProperties(const QString& device) override;
    bool ejectByRequest(const QString& device) override;
    int ejectProgram(const QString& device) override;
};

} // namespace tapegrove

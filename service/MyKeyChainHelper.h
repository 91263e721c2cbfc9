#pragma once
// The few values that must outlive a reinstall: the subscriber's phone number,
// the remember-login flag, the SIM identity of the last login, the device
// identifier, and the phone number and version the device report was last
// sent for. Each is one item of the credential store (the keychain folder,
// outside the data folder), named by its service name.
//
// Item names share one namespace with the key store's secrets ("backKey",
// "loginKey", "imisKey"); the service names below never collide with them.
// Failures are silent to the caller (the store logs them): a save that cannot
// be written leaves no item, never the older value; a delete that cannot
// remove leaves the item as it was; a load that finds nothing or cannot read
// the item gives no value. Nothing is cached: every load reads the store.
#include "platform/Text.h"
#include "platform/disk/DiskWriter.h"

#include <QString>

namespace tide::keychain {

// The subscriber's phone number.
inline constexpr char usename[] = "com.brevond.app.usename";
// "1" when the login is remembered (automatic login), "0" when not.
inline constexpr char rember[] = "com.brevond.app.rember";
// The SIM identity ("imsi") of the last accepted login.
inline constexpr char imes[] = "com.brevond.app.imes";
// The device identifier.
inline constexpr char idfa[] = "com.brevond.app.idfa";
// The phone number and the program version the device report was last sent
// for.
inline constexpr char submitDeviceNuber[] = "SUBMITDeviceNuber";
inline constexpr char submitDeviceVersion[] = "SUBMITDeviceVersion";

} // namespace tide::keychain

class MyKeyChainHelper
{
public:
    // Replaces the item of the service name with one holding the value.
    // Saving no value leaves no item, so a later load gives no value. done
    // hears, on the writer thread, whether the item reached the disk.
    static void saveValue(const tide::Text &value, const QString &withService, tide::DiskWriter::Done done = {});
    // The stored text, or no value when there is no item or it cannot be read.
    static tide::Text getValueWithService(const QString &service);
    // Removes the item, if any.
    static void deleteWithService(const QString &service);
};

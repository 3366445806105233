#pragma once
// The MQTT client id of this installation: made once from random bytes and
// kept in "<home>/settings/plant-client-id", so that two stations with the
// same station= (the topic) never take each other's session at the broker.
//
// Plain functions, callable from any thread.
#include <QString>

namespace PlantClientId
{
inline constexpr const char* kFileName = "plant-client-id";
// "linestation" and 12 hexadecimal digits: 23 characters of [0-9a-z], the
// client ids every MQTT 3.1.1 broker must take.
inline constexpr int kRandomDigits = 12;

// The id kept in settingsDir, made and written when there is none (or the
// file does not hold one). When it cannot be written, *error tells why and
// the returned id is used for this run only.
QString loadOrCreate(const QString& settingsDir, QString* error);
// True when id has the form this installation writes.
bool isValid(const QString& id);
} // namespace PlantClientId

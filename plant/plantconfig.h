#pragma once
// The plant network settings of the station: "<home>/settings/plant.ini".
//
//   [mqtt]
//   host=127.0.0.1        ; no file or no host: publishing is off
//   port=1883             ; 1..65535; default 1883, 8883 with tls=true
//   station=line1         ; one topic level: no '/', '+', '#', control chars
//   username=             ; optional
//   password=             ; optional, taken verbatim; the file must be 0600
//   tls=false             ; true: TLS with the broker's certificate checked
//   cafile=               ; CA certificate(s) for tls=true (PEM); default:
//                         ; the system's CA folder
//
// The file is read with a parser of its own (not QSettings), so a password
// keeps every character as written (commas, quotes, backslashes). Lines
// starting with ';' or '#' are comments. A bad value gives one event-log
// line and the publisher stays off; the line never contains the password.
//
// Plain functions, callable from any thread.
#include <QString>

struct PlantConfig {
    bool enabled = false;
    QString host;
    int port = 1883;
    QString station;
    QString username;
    QString password;
    bool tls = false;
    QString cafile;
};

struct PlantConfigResult {
    PlantConfig config;
    // Empty when the file is good or absent; otherwise the event-log line
    // telling what is wrong (config.enabled is then false).
    QString error;
};

namespace PlantConfigFile
{
inline constexpr const char* kFileName = "plant.ini";
inline constexpr int kDefaultPort = 1883;
inline constexpr int kDefaultTlsPort = 8883;
// Longest station name: one topic level, kept short for the screens of the
// consumers.
inline constexpr int kMaxStationLength = 64;

// Reads and checks the file at path.
PlantConfigResult load(const QString& path);
// Checks the text of the file; fileIsPrivate tells whether the file can be
// read by its owner only (a password is refused otherwise).
PlantConfigResult parse(const QByteArray& text, bool fileIsPrivate);
// True when name can stand as one topic level.
bool isValidTopicLevel(const QString& name);
} // namespace PlantConfigFile

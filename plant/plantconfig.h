#pragma once
// The plant network settings of the station: "<home>/settings/plant.ini".
//
//   [mqtt]
//   host=127.0.0.1        ; no file or no host: publishing is off
//   port=1883             ; 1..65535; default 1883, 8883 with tls=true
//   station=line1         ; one topic level: no '/', '+', '#', control chars,
//                         ; Unicode non-characters (what libmosquitto refuses)
//   username=             ; optional
//   password=             ; optional, taken verbatim; the file must be 0600;
//                         ; refused with tls=false unless
//   allow_plain_password=false ; is true (then a warning line at every start)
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
    // A password may go over a connection without TLS (set on purpose).
    bool allowPlainPassword = false;
};

struct PlantConfigResult {
    PlantConfig config;
    // Empty when the file is good or absent; otherwise the event-log line
    // telling what is wrong (config.enabled is then false).
    QString error;
    // A line to log at every start although the file is good (a password
    // sent in the clear on purpose).
    QString warning;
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
// True when text is what libmosquitto takes as MQTT text (client id, user
// name, topic): valid UTF-8 with no NUL, no control characters, no
// surrogates and no Unicode non-characters.
bool isValidMqttText(const QString& text);
// True when the code point may stand in MQTT text.
bool isValidMqttCodePoint(char32_t c);
// The event-log line for a setting that the MQTT library refused at run time
// (problem names it); the publisher is then off.
QString settingsErrorLine(const QString& problem);
} // namespace PlantConfigFile

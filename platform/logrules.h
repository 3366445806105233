#pragma once
// The station's logging rules at start: the debug lines of its own
// categories (line.*) are off, so that the journal of a panel PC carries
// warnings and information only. QT_LOGGING_RULES (for example
// QT_LOGGING_RULES="line.*.debug=true", or "line.bus.debug=true" for one
// category) or a rules file named by QT_LOGGING_CONF switches them on; when
// either is set the station sets no rule of its own.
//
// Thread affinity: call once from main(), before the application object.
namespace LogRules
{

// The rules the station sets when the environment names none.
inline constexpr char kQuietRules[] = "line.*.debug=false";

// Sets kQuietRules unless QT_LOGGING_RULES or QT_LOGGING_CONF is set; true
// when it did.
bool applyDefault();

} // namespace LogRules

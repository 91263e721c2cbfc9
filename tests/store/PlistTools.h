#pragma once
// A second, independent property-list implementation for the tests: Python's
// plistlib, run as a separate program.
#include "TestSupport.h"

#include <QByteArray>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <optional>

namespace plisttools {

inline QString python()
{
    // The system's own interpreter first: wrappers around other installs can
    // take seconds to start.
    static const QString found = [] {
        const QString system = QStringLiteral("/usr/bin/python3");
        if (QFileInfo(system).isExecutable())
            return system;
        return QStandardPaths::findExecutable(QStringLiteral("python3"));
    }();
    return found;
}

// Runs a Python script with arguments and standard input; its standard output,
// or nothing when it failed.
inline std::optional<QByteArray> runPython(const QString &script, const QStringList &args = {},
                                           const QByteArray &input = {})
{
    QProcess p;
    p.start(python(), QStringList{"-c", script} + args);
    if (!p.waitForStarted())
        return std::nullopt;
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(tide::test::scaledMs(60000)) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return p.readAllStandardOutput();
}

// Reads a property-list file with plistlib (strictly: XML or binary) and
// gives it as JSON, with data as "b64:..." and dates as "date:ISO".
inline const char *kLoadAsJson = R"(
import base64, datetime, json, plistlib, sys
def conv(o):
    if isinstance(o, bytes): return 'b64:' + base64.b64encode(o).decode()
    if isinstance(o, datetime.datetime): return 'date:' + o.strftime('%Y-%m-%dT%H:%M:%SZ')
    if isinstance(o, plistlib.UID): return {'CF$UID': o.data}
    raise TypeError(type(o))
with open(sys.argv[1], 'rb') as f:
    raw = f.read()
fmt = plistlib.FMT_XML if raw.lstrip().startswith(b'<') else plistlib.FMT_BINARY
value = plistlib.loads(raw, fmt=fmt)
sys.stdout.write(json.dumps({'format': 'xml' if fmt == plistlib.FMT_XML else 'binary', 'value': value},
                            default=conv, ensure_ascii=False))
)";

inline std::optional<QJsonDocument> loadWithPlistlib(const QString &path)
{
    const auto out = runPython(QString::fromUtf8(kLoadAsJson), {path});
    if (!out)
        return std::nullopt;
    return QJsonDocument::fromJson(*out);
}

// Writes a property list from JSON read on standard input ("b64:" texts become
// data, "date:" texts dates) in the given format ("xml" or "binary").
inline const char *kWriteFromJson = R"(
import base64, datetime, json, plistlib, sys
def conv(o):
    if isinstance(o, dict): return {k: conv(v) for k, v in o.items()}
    if isinstance(o, list): return [conv(v) for v in o]
    if isinstance(o, str) and o.startswith('b64:'): return base64.b64decode(o[4:])
    if isinstance(o, str) and o.startswith('date:'):
        return datetime.datetime.strptime(o[5:], '%Y-%m-%dT%H:%M:%SZ')
    return o
value = conv(json.loads(sys.stdin.read()))
fmt = plistlib.FMT_XML if sys.argv[2] == 'xml' else plistlib.FMT_BINARY
with open(sys.argv[1], 'wb') as f:
    plistlib.dump(value, f, fmt=fmt, sort_keys=False)
)";

inline bool writeWithPlistlib(const QString &path, const QByteArray &json, const QString &format)
{
    return runPython(QString::fromUtf8(kWriteFromJson), {path, format}, json).has_value();
}

} // namespace plisttools

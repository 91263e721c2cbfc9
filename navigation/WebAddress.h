#pragma once
// What the in-app browsers make of the addresses they are given: which text
// an opening loads, which addresses are for the web, and how typed search
// text is made safe to stand after an engine's "?wd=". Plain text work, no
// web engine.
#include "platform/Text.h"
#include "store/ManageDatasPort.h"

#include <QString>
#include <QUrl>
#include <optional>

class WebAddress
{
public:
    // An address that is missing, empty, only blanks, "null" or "(null)":
    // there is nothing to open.
    static bool isBlank(const tide::Text &address);

    // Whether the address can be opened in a browser page: http or https
    // with a host.
    static bool isWeb(const QUrl &url);

    // The address an opening loads: the record's order code unchanged, else
    // the address text with blanks as "%20" and the rest escaped for UTF-8
    // (escapes already in the text are kept). A blank order code or text
    // counts as none. An address written without its scheme that starts with
    // "www." is opened over http. No address when there is nothing to open.
    static std::optional<QUrl> forOpening(const std::optional<ManageDatasPort> &browserDatas,
                                          const tide::Text &URLStr);

    // The same, reduced to the question whether the opening loads a web
    // address (only those count a visit and an event).
    static bool opensWebAddress(const std::optional<ManageDatasPort> &browserDatas, const tide::Text &URLStr);

    // Typed search text made ready to follow an engine's search address: the
    // characters that would end or split the query value ("%", "&", "#",
    // "+", "=", ";", "?") are percent-encoded; everything else (blanks and
    // Chinese included) stays for the browser to escape when it loads.
    static QString escapeSearchText(const QString &text);

    // The UTF-8 text with every byte that may not stand in an address
    // escaped; escapes already in the text stay, any other "%" is escaped.
    static QByteArray escapeAddress(const QString &text);
};

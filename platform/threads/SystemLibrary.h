#pragma once
// A C library of the system loaded the first time it is needed rather than
// with the program, for libraries a start does not use (OpenSSL's cipher,
// libxml2, libjpeg, giflib). Its functions are looked up by name into
// pointers of the types its own headers declare.
#include <QLibrary>
#include <QString>

namespace tide {

class SystemLibrary
{
public:
    // Loads the library now: "what" names it in the log; name and major
    // version as QLibrary takes them ("crypto", 3 for libcrypto.so.3). A
    // loaded library stays loaded for the rest of the process, its end
    // included: Qt's clean-up as the process ends leaves it in place, so a
    // thread left running at a quit may still be in it.
    SystemLibrary(const char *what, const QString &name, int version);

    // Points function at the named symbol; null when the library or the
    // symbol is missing.
    template <class F>
    void resolve(F &function, const char *symbol)
    {
        function = m_loaded ? reinterpret_cast<F>(m_library.resolve(symbol)) : nullptr;
        if (!function && m_missing.isEmpty())
            m_missing = QString::fromLatin1(symbol);
    }

    // Whether the library loaded and had every symbol asked for; when not,
    // the first time logs why.
    bool complete();

private:
    const char *m_what;
    QLibrary m_library;
    bool m_loaded = false;
    bool m_reported = false;
    QString m_missing;
};

} // namespace tide

/*
 * Loads the library at construction and pins it with PreventUnloadHint. resolve() records only the
 * first symbol it fails to find, and complete() combines load failure and missing symbols into one
 * answer.
 */
#include "platform/threads/SystemLibrary.h"

#include "platform/LogCategories.h"

#include <QDebug>

namespace tide {

SystemLibrary::SystemLibrary(const char *what, const QString &name, int version)
    : m_what(what)
    , m_library(name, version)
{
    m_library.setLoadHints(QLibrary::PreventUnloadHint);
    m_loaded = m_library.load();
}

bool SystemLibrary::complete()
{
    const bool whole = m_loaded && m_missing.isEmpty();
    // The warning is logged once, on the first incomplete call. A failed load is reported instead
    // of a missing symbol.
    if (!whole && !m_reported) {
        m_reported = true;
        if (!m_loaded)
            qCWarning(lcLibraries).noquote()
                << "the" << m_what << "library cannot be loaded:" << m_library.errorString();
        else
            qCWarning(lcLibraries).noquote() << "the" << m_what << "library lacks" << m_missing;
    }
    return whole;
}

} // namespace tide

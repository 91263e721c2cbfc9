#pragma once
// Private files and folders: folders 0700, files 0600, whole-file writes that
// either land completely or not at all.
#include <QByteArray>
#include <QString>

namespace tide {

// Creates the folder and its missing parents, owner-only (0700). True when it
// exists afterwards.
bool ensurePrivateDir(const QString &path);

// Writes the whole file through a temporary file and a rename, owner-only
// (0600). The folder is created when missing. False when nothing was written.
bool writeFileAtomically(const QString &path, const QByteArray &bytes);

// The whole file, or no data when it cannot be read.
QByteArray readWholeFile(const QString &path, bool *ok = nullptr);

} // namespace tide

#pragma once
// Private files and folders: folders 0700, files 0600, whole-file writes that
// either land completely or not at all.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace tide {

// Creates the folder and its missing parents, owner-only (0700). True when it
// exists afterwards. A folder that exists already keeps its mode (see
// makeTreesPrivate).
bool ensurePrivateDir(const QString &path);

// Writes the whole file through a temporary file in the same folder (the
// file's name and ".tmp-" and six letters and digits): open, write, flush,
// sync to disk, rename over the old file, sync the folder. It waits for the
// disk: the program queues its writes on the writer thread
// (platform/disk/DiskWriter.h), which calls this. Every step is checked; when one
// fails, the temporary file is removed, the old file stays byte for byte and
// the answer is false with *error saying which step failed and why (the path
// and the system's reason, never the content). The file is owner-only
// (0600); its folder is created when missing. On the writer that ends a
// stuck one's work (DiskWriter::finishAtQuit) nothing is synced; a replaced
// writer renames nothing.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Removes the file and syncs its folder, so that the removal outlives a power
// cut as a write does. True when the file is gone (or was not there); else
// false with *error saying why.
bool removeFileDurably(const QString &path, QString *error = nullptr);

// Appends the bytes to the file in one write and syncs it (and its folder,
// when the file is new): a reader finds all of them or none. The file is
// made owner-only when missing, its folder too. The steps are checked as a
// whole-file write's are (open, write, flush, sync, with the faults injected
// there, then the close); when one fails, whatever of the bytes went into
// the file is cut back off it and the cut synced (a file the append made is
// removed instead) before the answer is false with *error saying which step
// failed and why: the file is as it was. When the cut fails too
// (WriteStep::Cut), *error says so, and the file holds bytes the answer
// says were not appended: whoever appends next cuts them off first
// (cutToWholeLines, with the file's length before this append). A replaced
// writer (DiskWriter::finishAtQuit) neither appends nor cuts.
bool appendToFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Cuts a file of lines back to the end of its last whole line: what follows
// its last line feed (a line a kill or a full disk cut short) goes, and so do
// the lines at its end that hold a NUL byte (a tail a power cut left
// zero-filled: lines of text hold none). With whole (0 or more) the file is
// known to be whole up to that length, and what follows it goes, whole lines
// or not (the bytes of an append that failed and could not be cut back); a
// file shorter than that is cut as one not known. A file that ends in a
// whole line, or is missing, is left alone. The length the file keeps (0
// when missing), with *cut the number of bytes cut; or -1 with *error saying
// why the file could not be read, cut, or its cut synced. For the writer
// thread, before it appends.
qint64 cutToWholeLines(const QString &path, qint64 whole = -1, qint64 *cut = nullptr, QString *error = nullptr);

// Whether the name is one of a whole-file write's temporary files.
bool isTemporaryFileName(const QString &name);
// The name of the file a whole-file write's temporary file was to become;
// the name itself when it is no such temporary file.
QString nameWithoutTemporarySuffix(const QString &name);
// Which entries of a folder are the program's own, by path.
using OwnEntries = std::function<bool(const QString &path)>;
// Removes the temporary files of whole-file writes left in the folders and
// the folders below them (a write that a kill or a power cut stopped
// before its rename), of the files own names (all without it). For the
// start, before anything writes there; the number removed.
int removeLeftoverTemporaryFiles(const QStringList &folders, const OwnEntries &own = {});

// The whole file, or no data when it cannot be read.
QByteArray readWholeFile(const QString &path, bool *ok = nullptr);

// Makes the folders at the roots and everything below them owner-only
// (folders 0700, other entries 0600), and the folders alone, without what
// they hold, 0700; with own, only the entries below the roots it names
// (the others keep their modes). Symbolic links are left alone and not
// followed. False with *error when an entry, own or not, belongs to another
// user (nothing is changed then) or a mode cannot be set.
bool makeTreesPrivate(const QStringList &roots, const QStringList &foldersAlone = {}, QString *error = nullptr,
                      const OwnEntries &own = {});

// The steps of a whole-file write, and the removal of a file, for injected
// faults. FolderSync is the sync of a folder after one of its entries was
// made, replaced or removed (the path is the folder's); a fault there skips
// the sync, whose outcome is not looked at. Cut is the cut of an appended
// file back to a length: an append's bytes taken back after a failed step,
// or a tail that is no whole line (cutToWholeLines).
enum class WriteStep { Open, Write, Flush, Sync, Rename, Remove, FolderSync, Cut };

// A fault to inject into whole-file writes (tests): called before each step
// with the target path; a non-zero answer is taken as the system's error
// number for that step, which then fails as if the system had refused it.
using WriteFault = std::function<int(WriteStep step, const QString &path)>;
// Installs a fault for the writes that follow (an empty one removes it),
// once the writes queued before have run. It is called on the thread that
// writes.
void setWriteFault(WriteFault fault);

} // namespace tide

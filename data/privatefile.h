#pragma once

#include "data/error.h"

#include <QString>
#include <QtGlobal>

// The only place in data/ that calls the operating system itself, one file for POSIX
// (privatefile_posix.cpp) and one for Windows (privatefile_windows.cpp), with what they share in
// privatefile.cpp: what Qt's file classes cannot promise about the working copy.
namespace verdanth::data {

// Which file a name stood for: another file that later takes the name has another identity.
// Device and inode on POSIX; volume serial number and file index on Windows.
struct FileId
{
    quint64 volume = 0;
    quint64 index = 0;

    bool isNull() const { return volume == 0 && index == 0; }
    friend bool operator==(const FileId &a, const FileId &b) { return a.volume == b.volume && a.index == b.index; }
};

// A file this process writes alone, put at its path only once it is whole. It is created under a
// fresh name beside the path, readable and writable by its owner only (on Windows also opened
// with no sharing), so nothing planted at the path is ever opened or written through. commit()
// renames it over whatever the path names: a file, a link or a FIFO there is replaced, never
// followed, and a directory there is a failure. Until then nothing at the path has changed, and a
// file never committed is deleted: no partial copy stays behind or shows at the path.
class PrivateFile
{
public:
    // Raises verdanth::Error when the file cannot be created.
    explicit PrivateFile(const QString &path);
    ~PrivateFile();
    Q_DISABLE_COPY_MOVE(PrivateFile)

    // Raises verdanth::Error when not every byte can be written.
    void write(const char *bytes, qint64 size);
    // Closes the file and puts it at the path; gives the identity of the file now there. Raises
    // verdanth::Error.
    FileId commit();

private:
    QString m_path;
    QString m_temporary;
    // A file descriptor on POSIX, a HANDLE on Windows; -1 when closed.
    qintptr m_handle = -1;
};

// The directory the working copy goes to, private to the user. POSIX: the per-user runtime
// directory, which Qt checks is the user's own and closed to others, or else a private one of
// Qt's own under the temporary directory; either is made where it is missing. Windows: the
// user's temporary directory, never the Windows directory the system names when TMP, TEMP and
// the profile are all unset, which every program of every user can write to.
struct PrivateDirectory
{
    // Empty when there is none.
    QString path;
    // Where there is none: each place tried, and why it would not do, in the user's words.
    QString problem;
    // Made by this call, as it was missing: the run that asked is the one to remove it again.
    bool made = false;
};
PrivateDirectory privateDirectory();

// Notes which of the places privateDirectory() tries are missing now, before anything else (Qt's
// application object, which looks at the runtime directory and makes it) has made one, so that
// privateDirectory() knows a directory this process made. Called first in main().
void noteMissingDirectories();

// Removes `directory` if it is empty; anything in it keeps it. Failures are ignored.
void removeIfEmpty(const QString &directory);

// Deletes `path` only while it is still the regular file `written`, so that a file another
// process has put there since survives. Returns whether it deleted it.
bool removeIfStill(const QString &path, const FileId &written);

// Deletes what an interrupted PrivateFile for `path` left: the files named as its fresh names
// are ("<path>.<8 hex digits>"), in the directory of `path` and nowhere else, and only those
// that are regular files of this user, reached as themselves and never through a link, and that
// no live PrivateFile is still writing. Anything else with such a name (a link, a directory,
// another user's file) stays. Failures are ignored.
void removeUnfinished(const QString &path);

// Has the process delete `path`, while it is still the regular file `written`, and then
// `madeDirectory`, where one is given and holds nothing more, if it ends through exit() before
// cancelRemovalAtExit(): the end that a library chooses for the program, as Qt's X11 platform
// does when the display goes away. Only system calls run then. One path at a time; a second call
// replaces the first.
void removeAtExit(const QString &path, const FileId &written, const QString &madeDirectory = {});
void cancelRemovalAtExit();

// What both platforms' halves share. The fresh name a PrivateFile for `path` is written under, and
// whether `name` is one such for a path whose file name is `base`.
QString freshName(const QString &path);
bool isFreshName(const QString &name, const QString &base);
// How many fresh names a PrivateFile tries before it gives up.
constexpr int freshNameAttempts = 16;
// The failures, with the system's reason.
Error cannotCreate(const QString &path, const QString &reason);
Error cannotWrite(const QString &path, const QString &reason);

} // namespace verdanth::data

#pragma once
// Partial files of downloads. They lie beside their target, in a folder others may be able to
// write to: a partial file is never reached through a symbolic link, and a file that is not the
// user's own partial file is never emptied or written to.
#include <QFile>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace tarvik {

// A partial file as it was created.
struct TeilDatei {
    QString pfad;
    dev_t geraet = 0;
    ino_t inode = 0;
    // Its size while the name still holds the file created (the name is not followed); -1 when
    // it is gone or another file took its place.
    qint64 groesse() const;
    // Removes it, unless another file took its place.
    void entfernen() const;
    // Puts it in place of `ziel` in one step (rename(2)), with the mode a new file would get
    // (or the mode of the file it replaces); false when another file took its name or the
    // rename fails.
    bool anDieStelle(const QString& ziel) const;
};

// A new partial file for the local file `ziel`, beside it: "." + its name + ".tarvik-teil-" + 16
// random hex digits, made with O_CREAT|O_EXCL|O_NOFOLLOW and mode 0600. Nothing when none can
// be made; `grund` then says why.
std::optional<TeilDatei> TeilDateiAnlegen(const QString& ziel, QString& grund);

// Opens the partial file `pfad` to write on at its end: created (mode 0600) when missing, never
// through a symbolic link, and only a regular file of this user with no other name. It must
// hold `ab` bytes; with ab 0 it is emptied. False with the reason in `grund`.
bool TeilDateiOeffnen(QFile& datei, const QString& pfad, qint64 ab, QString& grund);

} // namespace tarvik

#pragma once
// Watching a local folder tree with inotify: one watch per folder, folders that appear are
// watched as they come (and the files already in them reported), folders that go are dropped.
// Reports full local paths of files that were written, created, deleted or moved, never reads
// a file. A queue overflow or a folder that can't be watched (the user's watch limit) is
// reported once through Grenze; the caller then reads the tree in full instead.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>

#include <memory>

class QSocketNotifier;

namespace tarvik {

class OrdnerWache : public QObject {
    Q_OBJECT
public:
    explicit OrdnerWache(QObject* parent = nullptr);
    ~OrdnerWache() override;

    // Watches `wurzel` (a local path ending in "/") and, with `unterverzeichnisse`, every folder
    // below it; symbolic links to folders are followed, no folder is watched twice. False when
    // inotify is not available at all or the root can't be watched (the reason in Fehler()).
    bool Starten(const QByteArray& wurzel, bool unterverzeichnisse);
    void Beenden();

    int AnzahlWachen() const { return int(m_ordner.size()); }
    QString Fehler() const { return m_fehler; }
    // The user's limit of watches (fs.inotify.max_user_watches); 0 when unknown.
    static qint64 WachenGrenze();

signals:
    // A file below the root changed, appeared or went (a full local path).
    void Geaendert(const QByteArray& pfad);
    // A folder below the root went or was moved away (a full local path ending in "/").
    void OrdnerWeg(const QByteArray& ordner);
    // Events may have been missed: the queue overflowed or a folder could not be watched.
    // Said once per start; `grund` is a German text for the status list.
    void Grenze(const QString& grund);

private:
    void lesen();
    // Watches `ordner` and, if wanted, the folders below it; with `melden` every file found
    // is reported (a folder that appeared may already hold files).
    void hinzufuegen(const QByteArray& ordner, bool melden);
    void entfernen(const QByteArray& ordner);
    void grenzeMelden(const QString& grund);

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_melder;
    QByteArray m_wurzel;
    bool m_unter = true;
    bool m_grenzeGemeldet = false;
    QString m_fehler;
    struct Ordner {
        QByteArray pfad;                 // ending in "/"
        QPair<quint64, quint64> kennung; // device and inode
    };
    QHash<int, Ordner> m_ordner;         // by watch descriptor
    QHash<QByteArray, int> m_deskriptor; // watch descriptor by path
    QSet<QPair<quint64, quint64>> m_inodes;
};

} // namespace tarvik

#pragma once
// Pieces the FTP client window's tests share: files on disk, the status entries without their
// time stamps, and projects for the plain-FTP test server.
#include "config/projekte.h"
#include "config/verzeichnisse.h"
#include "ftpclient/tf_ftp.h"
#include "support/ftptestserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QTest>

#include <utility>

namespace tarvik::test {

inline void Datei(const QString& pfad, const QByteArray& inhalt) {
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    QFile f(pfad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(inhalt);
}

inline QByteArray Inhalt(const QString& pfad) {
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

inline QStringList Eintraege(const TF_FTP& w) {
    QStringList texte;
    for (int i = 0; i < w.ListBoxStatus->count(); ++i)
        texte << w.ListBoxStatus->item(i)->text().section(QStringLiteral("   "), 1);
    return texte;
}

// The child of a server-tree node that names the folder `name`; invalid when there is none.
inline QModelIndex Kind(const TF_FTP& w, const QModelIndex& knoten, const QString& name) {
    for (int i = 0; i < w.VSTModell->rowCount(knoten); ++i) {
        const QModelIndex k = w.VSTModell->index(i, 0, knoten);
        if (w.VSTModell->daten(k)->Ordnername == name)
            return k;
    }
    return {};
}

// A project for the test server: plain FTP, passive, over the LAN; without a local folder the
// home folder.
inline TProjektEditorWerte TestProjekt(const FtpTestServer& server,
                                       const QString& serverVerzeichnis = QStringLiteral("/"),
                                       const QString& lokal = {}) {
    TProjektEditorWerte p;
    p.Server = server.host();
    p.Benutzer = QString::fromLatin1(FtpTestServer::kBenutzer);
    p.Kennwort = QString::fromLatin1(FtpTestServer::kPasswort);
    p.ServerVerzeichnis = serverVerzeichnis;
    p.LokalesVerzeichnis = lokal.isEmpty() ? QDir::homePath() + QLatin1Char('/') : lokal;
    p.LanVerbindung = true;
    p.Passiv = true;
    p.TLS = 0; // the test server speaks plain FTP unless a test says otherwise
    return p;
}

// Writes the projects in this order into a fresh "tarvik.ini"; the first is the current one.
inline void ProjekteSchreiben(const QList<std::pair<QString, TProjektEditorWerte>>& projekte,
                              int port) {
    QDir().mkpath(QFileInfo(IniDateiPfad()).absolutePath());
    QFile::remove(IniDateiPfad());
    QStringList namen;
    for (const auto& [name, werte] : projekte) {
        QVERIFY(ProjektSpeichern(name, werte, port));
        namen << name;
    }
    QVERIFY(ProjektListeSchreiben(namen));
    QVERIFY(AktuellesProjektSchreiben(1));
}

} // namespace tarvik::test

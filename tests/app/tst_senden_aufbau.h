#pragma once
// Fixtures of the upload-run tests: "tarvik.ini" written the way a Windows installation leaves
// it (code page 1252, CR LF), projects pointing at a test server, and small file trees.
#include "config/kennwort.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QStringEncoder>
#include <QStringList>

#include <functional>

namespace tarvik::test {

struct TestProjekt {
    QString name = QStringLiteral("Web");
    QString server = QStringLiteral("127.0.0.1");
    int port = 21;
    QString benutzer = QStringLiteral("tarvik");
    QString kennwort = QStringLiteral("geheim");
    QString lokal;
    QString serverVerzeichnis = QStringLiteral("/");
    bool autoProjekt = false;
    bool attribut = true;
    QString nichtSenden;
    bool nichtSendenCheck = false;
    QString maske = QStringLiteral("*.*");
    bool sound = false;
    int tls = 0;         // written as "TLS" only when not 0, as in files from Windows
    QString zertifikat;  // "Zertifikat-SHA256", written when not empty
    bool sicher = false; // SicherHochladen; a missing key reads as off
    // "Loeschen", written only when on; "NieLoeschen", written when not empty.
    bool loeschen = false;
    QString nieLoeschen;
    // "Verbindungen": these fixtures describe the run over one connection, step by step; the
    // tests of several connections at once set more.
    int verbindungen = 1;
    QList<QPair<QString, QString>> zusatz; // further keys, written last
};

using Schluessel = QList<QPair<QString, QString>>;

inline QString Wahr(bool w) {
    return w ? QStringLiteral("1") : QStringLiteral("0");
}

// The whole file: "Einstellungen" (the given keys after the current project 1), "Projekte",
// then one section per project.
inline QByteArray IniText(const QList<TestProjekt>& projekte, const Schluessel& einstellungen) {
    QStringList z;
    z << QStringLiteral("[Einstellungen]") << QStringLiteral("Aktuelles Projekt=1");
    for (const auto& [k, w] : einstellungen)
        z << k + QLatin1Char('=') + w;
    z << QString() << QStringLiteral("[Projekte]");
    for (int i = 0; i < projekte.size(); ++i)
        z << QString::number(i + 1) + QLatin1Char('=') + projekte[i].name;
    for (const TestProjekt& p : projekte) {
        z << QString() << QLatin1Char('[') + p.name + QLatin1Char(']');
        z << QStringLiteral("Server=") + p.server << QStringLiteral("Benutzer=") + p.benutzer
          << QStringLiteral("Kennwort=") + KennwortVerschluesseln(p.kennwort)
          << QStringLiteral("Lokales Verzeichnis=") + p.lokal
          << QStringLiteral("Server-Verzeichnis=") + p.serverVerzeichnis
          << QStringLiteral("Passive Übertragung=1") << QStringLiteral("Connect via LAN=1")
          << QStringLiteral("Internet-Verbindung=")
          << QStringLiteral("Sound abspielen=") + Wahr(p.sound)
          << QStringLiteral("Autoprojekt=") + Wahr(p.autoProjekt)
          << QStringLiteral("Dateimaske=") + p.maske << QStringLiteral("Unterverzeichnisse=1")
          << QStringLiteral("NichtSenden=") + p.nichtSenden
          << QStringLiteral("NichtSendenCheck=") + Wahr(p.nichtSendenCheck)
          << QStringLiteral("Attribut=") + Wahr(p.attribut)
          << QStringLiteral("Port=") + QString::number(p.port)
          << QStringLiteral("SicherHochladen=") + Wahr(p.sicher)
          << QStringLiteral("Verbindungen=") + QString::number(p.verbindungen);
        if (p.tls != 0)
            z << QStringLiteral("TLS=") + QString::number(p.tls);
        if (!p.zertifikat.isEmpty())
            z << QStringLiteral("Zertifikat-SHA256=") + p.zertifikat;
        if (p.loeschen)
            z << QStringLiteral("Loeschen=1");
        if (!p.nieLoeschen.isEmpty())
            z << QStringLiteral("NieLoeschen=") + p.nieLoeschen;
        for (const auto& [k, w] : p.zusatz)
            z << k + QLatin1Char('=') + w;
    }
    QStringEncoder cp1252("windows-1252");
    return cp1252(z.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

inline bool DateiSchreiben(const QString& pfad, const QByteArray& inhalt) {
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    QFile f(pfad);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(inhalt) == inhalt.size();
}

inline QByteArray DateiLesen(const QString& pfad) {
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file below `wurzel`, as paths relative to it, sorted.
inline QStringList DateienUnter(const QString& wurzel) {
    QStringList liste;
    QDir basis(wurzel);
    std::function<void(const QString&)> gehen = [&](const QString& ordner) {
        const QDir d(ordner);
        for (const QFileInfo& i :
             d.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (i.isDir())
                gehen(i.absoluteFilePath());
            else
                liste << basis.relativeFilePath(i.absoluteFilePath());
        }
    };
    gehen(wurzel);
    liste.sort();
    return liste;
}

} // namespace tarvik::test

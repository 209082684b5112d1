#pragma once
// A main window with one project on a test server, its local folder filled by the test, and the
// texts of its status list.
#include "app/lokaledateienmodell.h"
#include "app/statusleiste.h"
#include "app/statuslistbox.h"
#include "app/tf_uploader.h"
#include "config/verzeichnisse.h"
#include "platform/uploadstatus.h"
#include "tst_senden_aufbau.h"

#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

namespace tarvik::test {

// The texts of the status list's lines, without marker and time stamp.
inline QStringList StatusTexte(const TF_Uploader& fenster) {
    QStringList t;
    for (const QString& z : fenster.ListBox->Eintraege())
        t << z.mid(4 + 19 + 3);
    return t;
}

// One main window with one project on a test server, its local folder filled by the test.
struct Lauf {
    QTemporaryDir lokal{QDir::tempPath() + QStringLiteral("/tarvik-lokal-XXXXXX")};
    TestProjekt projekt;
    std::unique_ptr<TF_Uploader> fenster;

    QString datei(const QString& relativ) const { return lokal.path() + u'/' + relativ; }

    void starten(quint16 port, const Schluessel& einstellungen = {}) {
        projekt.lokal = lokal.path() + u'/';
        projekt.port = port;
        QDir().mkpath(UserVerzeichnisErmitteln());
        DateiSchreiben(IniDateiPfad(), IniText({projekt}, einstellungen));
        fenster = std::make_unique<TF_Uploader>();
        fenster->Zuordnen(nullptr);
    }
    LokaleDateienModell* modell() const { return fenster->LokalModell(); }
    int zeile(const QString& name) const {
        for (int i = 0; i < modell()->rowCount(); ++i)
            if (modell()->Name(i) == name)
                return i;
        return -1;
    }
    QStringList texte() const { return StatusTexte(*fenster); }
    // The files reported as sent since the status list was last cleared, as relative paths.
    QStringList gesendet() const {
        QStringList g;
        const QString anfang = lokal.path() + u'/';
        const QString ende = QStringLiteral(" erfolgreich gesendet");
        for (const QString& t : texte())
            if (t.startsWith(anfang) && t.endsWith(ende))
                g << t.mid(anfang.size(), t.size() - anfang.size() - ende.size());
        g.sort();
        return g;
    }
    QStringList markiert() const {
        QStringList m;
        for (int i = 0; i < modell()->rowCount(); ++i)
            if (modell()->Markiert(i))
                m << modell()->VollerPfad(i).mid(lokal.path().size() + 1);
        m.sort();
        return m;
    }
    void senden() {
        fenster->ListBox->modell()->leeren();
        fenster->NeueSenden(fenster->BitBtn_Senden);
    }
    QString panel(int i) const { return fenster->StatusBar->PanelText(i); }
    bool neu(const QString& relativ) const {
        return UploadStatus::Standard().ArchivBitGesetzt(datei(relativ));
    }
};

} // namespace tarvik::test

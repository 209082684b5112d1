#include "app/ohnefenster.h"
#include "platform/schalter.h"

#include "config/sichtbar.h"

#include <QStringView>
#include <QtGlobal>
#include <cstdio>

namespace tarvik {

namespace {

bool s_ohneFenster = false;

void ausgeben(std::FILE* ziel, const QString& text) {
    // Nothing reaches the terminal that it would take for a command.
    const QByteArray zeile = Sichtbar(text).toLocal8Bit() + '\n';
    std::fwrite(zeile.constData(), 1, size_t(zeile.size()), ziel);
    // Each line goes out at once: a cron mail or a pipe shows it even if the program stalls.
    std::fflush(ziel);
}

QtMessageHandler s_vorherigeAusgabe = nullptr;

// What Qt says about a machine without a desktop is no news there: no size hints on the
// offscreen platform, no runtime folder under cron, no sound device on a server. It would
// only be noise on standard error, where a scheduled run shows what needs attention.
void qtMeldung(QtMsgType typ, const QMessageLogContext& kontext, const QString& text) {
    for (const char* bekannt : {"does not support propagateSizeHints", "XDG_RUNTIME_DIR not set",
                                "pa_context_connect() failed", "No audio device detected"})
        if (typ == QtWarningMsg && text.contains(QLatin1String(bekannt)))
            return;
    if (s_vorherigeAusgabe)
        s_vorherigeAusgabe(typ, kontext, text);
    else
        ausgeben(stderr, qFormatLogMessage(typ, kontext, text));
}

QString artText(MeldungsArt art) {
    switch (art) {
    case MeldungsArt::Information:
        return QStringLiteral("Meldung");
    case MeldungsArt::Warnung:
        return QStringLiteral("Warnung");
    case MeldungsArt::Fehler:
        return QStringLiteral("Fehler");
    case MeldungsArt::Frage:
    case MeldungsArt::FrageMitAbbruch:
    case MeldungsArt::FrageAlleKeine:
        return QStringLiteral("Frage");
    case MeldungsArt::Eingabe:
        return QStringLiteral("Eingabe");
    case MeldungsArt::Zertifikat:
        return QStringLiteral("Zertifikat");
    }
    return {};
}

} // namespace

bool OhneFensterSchalter(const QStringList& argumente) {
    return SchalterGegeben(argumente, QLatin1StringView("ohnefenster"));
}

bool KeinBildschirm() {
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool OhneFenster() {
    return s_ohneFenster;
}

void OhneFensterSetzen(bool an) {
    s_ohneFenster = an;
    if (!an) {
        setzeBeantworter({});
        return;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static const bool umgeleitet = [] {
        s_vorherigeAusgabe = qInstallMessageHandler(qtMeldung);
        return true;
    }();
    Q_UNUSED(umgeleitet);
    setzeBeantworter(OhneFensterBeantworter([](const QString& text) { ausgeben(stderr, text); }));
}

Beantworter OhneFensterBeantworter(std::function<void(const QString&)> schreiben) {
    return [schreiben = std::move(schreiben)](const Anfrage& a, QString*) {
        // Nobody is there to answer: information is acknowledged, every question gets the
        // answer that changes nothing, an input box is cancelled.
        Antwort antwort = Antwort::Ok;
        QString antwortText = QStringLiteral("OK");
        switch (a.art) {
        case MeldungsArt::Information:
        case MeldungsArt::Warnung:
        case MeldungsArt::Fehler:
            break;
        case MeldungsArt::Frage:
        case MeldungsArt::FrageAlleKeine:
            antwort = Antwort::Nein;
            antwortText = QStringLiteral("Nein");
            break;
        case MeldungsArt::FrageMitAbbruch:
        case MeldungsArt::Eingabe:
        case MeldungsArt::Zertifikat: // an untrusted certificate is never trusted unasked
            antwort = Antwort::Abbrechen;
            antwortText = QStringLiteral("Abbrechen");
            break;
        }
        // Texts from Windows break lines with a lone CR; a log reader wants one line per box.
        QString text = a.text;
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
            .replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        QString zeile = QStringLiteral("Tarvik ") + artText(a.art);
        if (!a.titel.isEmpty())
            zeile += QStringLiteral(" (") + a.titel + QLatin1Char(')');
        zeile += QStringLiteral(": ") + text;
        if (a.art == MeldungsArt::Frage || a.art == MeldungsArt::FrageMitAbbruch ||
            a.art == MeldungsArt::Eingabe)
            zeile += QStringLiteral(" -> ") + antwortText;
        schreiben(Sichtbar(zeile));
        return antwort;
    };
}

void OhneFensterZeile(const QString& zeile) {
    if (s_ohneFenster)
        ausgeben(stdout, zeile);
}

} // namespace tarvik

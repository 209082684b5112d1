#include "app/sendeziel.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>

#include <atomic>

namespace tarvik {

namespace {

// Blanks and control characters off both ends, as the configuration's texts are trimmed.
QString Beschneiden(const QString& text) {
    qsizetype anfang = 0, ende = text.size();
    while (anfang < ende && text.at(anfang).unicode() <= 0x20)
        ++anfang;
    while (ende > anfang && text.at(ende - 1).unicode() <= 0x20)
        --ende;
    return text.mid(anfang, ende - anfang);
}

const QChar Trenner = QLatin1Char('/');

} // namespace

QString LokaleBasisBilden(const QString& lokalesVerzeichnis) {
    QString basis = lokalesVerzeichnis.isEmpty() ? QDir::currentPath() : lokalesVerzeichnis;
    if (!basis.endsWith(Trenner))
        basis.append(Trenner);
    return basis;
}

QString ServerZielBilden(const QString& serverVerzeichnis, const QString& lokaleBasis,
                         const QString& ordner) {
    QString ziel = serverVerzeichnis;
    if (!ziel.endsWith(Trenner))
        ziel.append(Trenner);
    // The subfolder is taken as it stands: blanks are legal at the ends of Linux folder names,
    // and a long path must not be cut, or the file would land in another folder.
    QString unterordner =
        ordner.startsWith(lokaleBasis) ? ordner.mid(lokaleBasis.size()) : QString();
    if (!unterordner.isEmpty()) {
        if (unterordner.startsWith(Trenner))
            unterordner.remove(0, 1);
        ziel.append(unterordner);
    }
    if (ziel.size() > 1 && ziel.endsWith(Trenner))
        ziel.chop(1);
    return ziel;
}

bool NichtSendenAnwenden(const QString& nichtSenden, bool nurAuto, const QString& aktion) {
    return !nichtSenden.isEmpty() && (!nurAuto || aktion == QStringLiteral("AutoProjekt"));
}

bool SendenErlaubtPruefen(const QString& nichtSenden, const QString& dateiname,
                          const QString& ordner) {
    for (const QString& roh : nichtSenden.split(QLatin1Char(';'))) {
        const QString eintrag = Beschneiden(roh);
        if (eintrag.isEmpty())
            continue;
        if (dateiname.startsWith(eintrag, Qt::CaseSensitive) ||
            ordner.contains(eintrag, Qt::CaseSensitive))
            return false;
    }
    return true;
}

QString TempEndung(const QString& dateiname) {
    const qsizetype punkt = dateiname.indexOf(QLatin1Char('.'));
    return punkt < 0 ? QString() : dateiname.mid(punkt);
}

QString TempKopie::Name(const QString& dateiname, quint64 nummer) {
    return QStringLiteral("_temp-") + QString::number(QCoreApplication::applicationPid()) +
           QLatin1Char('-') + QString::number(nummer) + TempEndung(dateiname);
}

TempKopie::~TempKopie() {
    entfernen();
}

void TempKopie::entfernen() {
    if (!m_pfad.isEmpty())
        QFile::remove(m_pfad);
    m_pfad.clear();
}

bool TempKopie::anlegen(const QString& quelle, const QString& ordner, const QString& dateiname) {
    static std::atomic<quint64> zaehler{0};
    entfernen();

    QFile ein(quelle);
    if (!ein.open(QIODevice::ReadOnly))
        return false;

    QString basis = ordner.isEmpty() ? QDir::homePath() : ordner;
    if (!basis.endsWith(Trenner))
        basis.append(Trenner);

    QFile aus;
    for (int versuch = 0; versuch < 100 && !aus.isOpen(); ++versuch) {
        const QString pfad = basis + Name(dateiname, ++zaehler);
        // A file of this name can only be left over from a dead process that had our process
        // number, so it goes.
        QFile::remove(pfad);
        aus.setFileName(pfad);
        if (aus.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            m_pfad = pfad;
    }
    if (!aus.isOpen())
        return false;

    QByteArray puffer(1 << 20, Qt::Uninitialized);
    bool gut = true;
    for (;;) {
        const qint64 n = ein.read(puffer.data(), puffer.size());
        if (n < 0) {
            gut = false;
            break;
        }
        if (n == 0)
            break;
        if (aus.write(puffer.constData(), n) != n) {
            gut = false;
            break;
        }
    }
    gut = aus.flush() && gut;
    aus.close();
    if (!gut || aus.error() != QFileDevice::NoError) {
        entfernen();
        return false;
    }
    return true;
}

QString GeschwindigkeitText(qint64 bytesGesamt, qint64 millisekunden, qint64 bytesDatei) {
    const qint64 tagesMs = millisekunden % (qint64(24) * 3600 * 1000);
    const double sekunden = double(tagesMs) / 1000.0;
    const double kbs =
        sekunden > 0 ? double(bytesGesamt) / 1024.0 / sekunden : double(bytesDatei) / 1024.0 * 6.0;
    QLocale ort;
    ort.setNumberOptions(QLocale::OmitGroupSeparator);
    return ort.toString(kbs, 'f', 2) + QStringLiteral(" kB/s");
}

} // namespace tarvik

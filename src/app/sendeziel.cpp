#include "app/sendeziel.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace tarvik {

namespace {

// Copies the whole content from one open file to another: as a shared copy of the blocks where
// the file system can (reflink), else inside the kernel (copy_file_range), else through a
// buffer. False on any read or write failure.
bool DateiInhaltKopieren(int ein, int aus) {
    if (ein < 0 || aus < 0)
        return false;
    if (::ioctl(aus, FICLONE, ein) == 0)
        return true;
    bool imKern = true;
    for (;;) {
        const ssize_t n = ::copy_file_range(ein, nullptr, aus, nullptr, 1 << 30, 0);
        if (n > 0)
            continue;
        if (n == 0)
            return true;
        if (errno == EINTR)
            continue;
        // Not between these files (other file systems on old kernels, special files): the
        // rest goes through a buffer; the offsets stand where the kernel stopped.
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return false;
        imKern = false;
        break;
    }
    if (imKern)
        return true;
    static thread_local std::vector<char> puffer(256 * 1024);
    for (;;) {
        ssize_t n = ::read(ein, puffer.data(), puffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        for (const char* p = puffer.data(); n > 0;) {
            const ssize_t w = ::write(aus, p, size_t(n));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            p += w;
            n -= w;
        }
    }
}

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
        // Private from the start: the documents folder may be open to others.
        if (aus.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            m_pfad = pfad;
    }
    if (!aus.isOpen())
        return false;

    bool gut = DateiInhaltKopieren(ein.handle(), aus.handle());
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

#pragma once
// Names a server sent in an encoding of its own (not UTF-8): every command about such a name,
// alone or as a part of a path, sends back the bytes it came in. Shared by both engines.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

namespace tarvik {

// A server's bytes as text: UTF-8 where they are, else Latin-1; `achtBit` tells which.
inline QString AchtBitText(const QByteArray& roh, bool* achtBit = nullptr) {
    auto utf8 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(roh);
    if (achtBit)
        *achtBit = utf8.hasError();
    return utf8.hasError() ? QString::fromLatin1(roh) : text;
}

// The bytes of `pfad`: UTF-8, except for the parts that `namen` holds as sent.
inline QByteArray AchtBitPfad(const QString& pfad, const QHash<QString, QByteArray>& namen) {
    if (namen.isEmpty())
        return pfad.toUtf8();
    if (const auto ganz = namen.constFind(pfad); ganz != namen.constEnd())
        return ganz.value();
    QByteArray roh;
    const QStringList teile = pfad.split(u'/');
    for (qsizetype i = 0; i < teile.size(); ++i) {
        if (i > 0)
            roh += '/';
        const auto t = namen.constFind(teile[i]);
        roh += t != namen.constEnd() ? t.value() : teile[i].toUtf8();
    }
    return roh;
}

} // namespace tarvik

#pragma once
// The main window's own status lines ("<<- " + time stamp + three blanks + text), text only.
#include "app/statuslistbox.h"
#include "app/tf_uploader.h"

#include <QStringList>

namespace tarvik::test {

inline QStringList Details(const tarvik::TF_Uploader& w) {
    QStringList texte;
    for (const QString& e : w.ListBox->Eintraege())
        if (e.startsWith(QStringLiteral("<<- ")))
            texte << e.section(QStringLiteral("   "), 1);
    return texte;
}

} // namespace tarvik::test

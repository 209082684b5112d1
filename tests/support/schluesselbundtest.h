#pragma once
// A desktop keyring of the test's own: a private dbus-daemon (no service activation, so nothing
// else starts on it) and, unless told otherwise, gnome-keyring-daemon with a fresh login
// keyring unlocked by a password on its standard input, both with the test's own HOME and XDG
// folders. While it lives, DBUS_SESSION_BUS_ADDRESS of this process names its bus, so the
// code under test and every program the test starts use it, never the user's keyring.
//
// One per test process: the keyring library keeps its bus connection for the process' life.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace tarvik::test {

class SchluesselbundTest {
public:
    explicit SchluesselbundTest(bool mitDienst = true);
    ~SchluesselbundTest();
    SchluesselbundTest(const SchluesselbundTest&) = delete;
    SchluesselbundTest& operator=(const SchluesselbundTest&) = delete;

    // True when the bus (and the Secret Service, if asked for) answers; else fehler() says why.
    bool bereit() const { return m_fehler.isEmpty(); }
    QString fehler() const { return m_fehler; }
    QString busAdresse() const { return m_adresse; }

    // Locks the login collection over the Secret Service interface (as a screen lock would).
    bool sperren(QString& fehler);
    // The secret of the item whose label is `label`, as secret-tool finds it; null when none.
    QString geheimMitLabel(const QString& label) const;
    // The labels of every item in the keyring.
    QStringList labels() const;

private:
    QString secretTool(const QStringList& argumente) const;

    QTemporaryDir m_wurzel;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_dienst;
    QString m_adresse;
    QString m_fehler;
};

} // namespace tarvik::test

#pragma once
// Puts the stub "nmcli" (tests/support/nmcli) first on PATH while it lives. The stub answers
// from a scenario that the test builds here and records every call, so tests can check what
// reached nmcli argument by argument. The destructor restores PATH.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

namespace tarvik::test {

class NmcliAttrappe {
public:
    NmcliAttrappe();
    ~NmcliAttrappe();
    NmcliAttrappe(const NmcliAttrappe&) = delete;
    NmcliAttrappe& operator=(const NmcliAttrappe&) = delete;

    // Adds a connection profile in nmcli's order; a non-empty state makes it active.
    void profil(const QString& name, const QString& typ, const QString& zustand = {});
    // Whether "connection up" activates the profile (default: yes).
    void waehlenGelingt(bool gelingt);
    // Every call fails the way nmcli does while NetworkManager is not running.
    void nichtLaufend();
    // Every "connection show" answers this text as it stands.
    void rohAusgabe(const QByteArray& text);
    // Leaves only an empty folder on PATH: no nmcli at all.
    void ohneNmcli();

    // The arguments of every call so far, in order.
    QList<QStringList> aufrufe() const;
    // The state of a profile as the stub holds it now ("" when inactive).
    QString zustand(const QString& name) const;

private:
    void schreiben();
    QJsonObject lesen() const;

    QTemporaryDir m_ordner;
    QJsonObject m_szenario;
    QByteArray m_alterPath;
    bool m_pathGesetzt;
};

} // namespace tarvik::test

#pragma once
// Who is logged in, as the stores say it, and the moments that change it:
// a number entered for a login, a login by the user, and a log-out.
//
// The session is the key "backKey" of the last accepted login. The
// remembered login is what lets the program log in again by itself: the
// keychain's remember item "1" together with the SIM identity of the last
// login. The silent re-login runs only while a login is remembered.
//
// The login in force is told by a number that every log-out and every login
// by the user changes (the silent re-login goes on with the login it
// renews). What a login started (a request, a re-login, the requests waiting
// for that re-login) notes the number, and once it has changed its answer
// changes nothing: a late answer cannot undo a log-out or overwrite the
// next login's session.
#include "platform/disk/DiskWriter.h"

#include <QString>
#include <QtGlobal>

class SessionKeys
{
public:
    // Whether a session key is stored.
    static bool hasSession();
    // Whether the login is remembered: the remember item is "1" and a SIM
    // identity is kept.
    static bool hasRememberedLogin();

    // The number of the login in force (see above). Safe from any thread.
    static quint64 loginInForce();
    // A login by the user begins (the code or the password login, as it is
    // sent): whatever the login before it started ends. The new number.
    static quint64 beginLogin();

    // Keeps the phone number a login is made for under "userKey". When it is
    // another number than the one stored, what the portal told about the
    // earlier subscriber goes first: the balance, the bill and the free
    // message and minute counts, so none of it shows as the new subscriber's.
    // done hears, on the writer thread, whether the number reached the disk.
    static void storeSubscriber(const QString &phoneNumber, tide::DiskWriter::Done done = {});

    // A login's session items (the number, the session and login keys, the
    // SIM identity, the login state) that the disk does not take are still
    // used until the program ends: the login goes on for the run, and the
    // next start asks for it again. Called before a login stores them.
    static void goOnWithTheSessionForTheRun();

    // Ends the session on log-out: the session key, the SIM identity (the
    // key-store copy and the keychain item) and the remember item go, so no
    // request can renew the session by itself, and the login in force ends
    // (see above). The phone number stays for the login screen.
    static void forgetSession();
};

#pragma once
// The account balance of the balance query. Every field is text, empty until
// set.
#include <QString>

class ChargePortDatas
{
public:
    QString chargeUsedamount;  // "usedamount": the charges of the current billing period, yuan
    QString chargeAmount;      // "amount": the account balance, yuan
    QString chargePhonestate;  // "phonestate": the state of the line, carried unread
    QString chargePhoneNumber; // the phone number the balance belongs to (key store "userKey")
};

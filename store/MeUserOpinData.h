#pragma once
// The free voice minutes and text messages of the tariff. The account view
// takes the figures from the key store; nothing sets these fields.
#include <QString>

class MeUserOpinData
{
public:
    QString meUserAllTime; // free voice minutes in all
    QString meUserUseTime; // minutes used
    QString meUserAllNote; // free text messages in all
    QString meUserUseNote; // messages used
};

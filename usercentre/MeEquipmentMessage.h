#pragma once
// A small view describing the device: an icon, the device's name, its model
// and the free storage. The texts are filled once, when the view is built.
#include <QRectF>
#include <QString>
#include <QWidget>

class QLabel;

class MeEquipmentMessage : public QWidget
{
    Q_OBJECT
public:
    explicit MeEquipmentMessage(const QRectF &frame, QWidget *parent = nullptr);

    // The model name of this machine's identifier, or the identifier itself.
    static QString platformString();
    // This machine's identifier: the board's product name, else the
    // device-tree model, else the processor's model name and architecture.
    static QString machineIdentifier();
    // The model name of a machine identifier ("iPhone6,1" is "iPhone 5S"),
    // or the identifier itself when it is not a known model.
    static QString platformString(const QString &machine);
    // The free storage of the system's variable-data file system in
    // gigabytes, "%.1fG".
    static QString freeDiskSpaceInBytes();
    // A byte count as that text: divided three times by 1024, "%.1fG".
    static QString freeSpaceText(qint64 bytes);
    // The free bytes of the file system holding the path; -1 when it cannot
    // be asked.
    static qint64 freeBytesAt(const QString &path);
    // The name the owner gave the device (the machine's host name).
    static QString deviceName();

    QLabel *nameLabel() const { return m_name; }
    QLabel *modelLabel() const { return m_model; }
    QWidget *iconView() const { return m_icon; }

private:
    QWidget *m_icon = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_model = nullptr;
};

/*
 * Builds a whole binary plist in one byte array. write() puts down the magic, lets object() walk
 * the value tree depth-first, and then appends the offset table and the 32-byte trailer. object()
 * takes its index before it visits the children, so a container always has a smaller index than
 * what it holds, and the root gets index 0. It records its own offset only after the children's
 * bytes are written, so the children come before their container in the file. m_offsets, indexed
 * by object number, is the state the two steps share.
 */
#pragma once
// Writes binary property lists ("bplist00") for the tests, with values the
// other writers at hand cannot make: dates beyond year 9999, texts with
// unpaired surrogates or control characters, single-precision reals and
// 128-bit integers. Every object is written once (no sharing), offsets and
// references as 8-byte numbers.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <cstring>

namespace plisttest {

class BinaryPlist
{
public:
    static QByteArray write(const QVariant &root)
    {
        BinaryPlist w;
        w.m_bytes = "bplist00";
        w.object(root);
        // The offset table starts right after the last object's bytes; the trailer records where.
        const quint64 table = quint64(w.m_bytes.size());
        for (quint64 offset : w.m_offsets)
            w.number(offset, 8);
        // The trailer is 32 bytes: 6 unused zero bytes, the two size bytes, then the object count,
        // the root index and the table offset as 8-byte numbers.
        QByteArray trailer(6, '\0');
        trailer += char(8); // offset size
        trailer += char(8); // reference size
        w.m_bytes += trailer;
        w.number(quint64(w.m_offsets.size()), 8);
        // Index 0 is the root because object() hands the first index to the value passed in before
        // it visits any child.
        w.number(0, 8); // the root is object 0
        w.number(table, 8);
        return w.m_bytes;
    }

private:
    // Writes big-endian and keeps only the low size bytes: number(0x0102, 2) gives 01 02, and any
    // bits above size*8 are dropped.
    void number(quint64 v, int size)
    {
        for (int i = size - 1; i >= 0; --i)
            m_bytes += char((v >> (8 * i)) & 0xff);
    }

    // The type goes in the high nibble and the count in the low one while the count is below 15.
    // From 15 up, the low nibble is 0x0f and the count follows as an 8-byte integer object (0x13).
    // A 20-element array gives AF 13 00 00 00 00 00 00 00 14.
    void marker(quint8 high, quint64 count)
    {
        if (count < 15) {
            m_bytes += char((high << 4) | count);
            return;
        }
        m_bytes += char((high << 4) | 0x0f);
        m_bytes += char(0x13);
        number(count, 8);
    }

    // Writes the object and those it holds; its index.
    quint64 object(const QVariant &v)
    {
        // Reserving the slot now fixes the parent-before-child numbering; the placeholder 0 is
        // overwritten once the children are written.
        const quint64 index = quint64(m_offsets.size());
        m_offsets.append(0);
        QList<quint64> refs;
        switch (v.typeId()) {
        case QMetaType::QVariantList:
            for (const QVariant &item : v.toList())
                refs.append(object(item));
            break;
        // All keys are written before all values, and refs holds the key refs followed by the
        // value refs, in the map's key order.
        case QMetaType::QVariantMap: {
            const QVariantMap map = v.toMap();
            QList<quint64> values;
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                refs.append(object(it.key()));
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                values.append(object(it.value()));
            refs += values;
            break;
        }
        default:
            break;
        }
        m_offsets[qsizetype(index)] = quint64(m_bytes.size());
        switch (v.typeId()) {
        case QMetaType::Bool:
            m_bytes += char(v.toBool() ? 0x09 : 0x08);
            break;
        case QMetaType::LongLong:
            // An 8-byte signed integer; a negative value goes out as its two's complement.
            m_bytes += char(0x13);
            number(quint64(v.toLongLong()), 8);
            break;
        case QMetaType::ULongLong:
            // A 16-byte integer: eight zero bytes above the 64-bit value, so values past the
            // signed range still read as positive.
            m_bytes += char(0x14);
            number(0, 8);
            number(v.toULongLong(), 8);
            break;
        case QMetaType::Float: {
            const float f = v.toFloat();
            // The float's bit pattern is copied, not converted, into a 4-byte real (0x22); the
            // double case uses 0x23 with 8 bytes.
            quint32 bits;
            std::memcpy(&bits, &f, 4);
            m_bytes += char(0x22);
            number(bits, 4);
            break;
        }
        case QMetaType::Double: {
            const double d = v.toDouble();
            quint64 bits;
            std::memcpy(&bits, &d, 8);
            m_bytes += char(0x23);
            number(bits, 8);
            break;
        }
        case QMetaType::QDateTime: {
            // Milliseconds become seconds as a double shifted by the constant, so a date past year
            // 9999 is just a larger number; 0x33 marks a date.
            const double seconds = double(v.toDateTime().toMSecsSinceEpoch()) / 1000.0 - 978307200.0;
            quint64 bits;
            std::memcpy(&bits, &seconds, 8);
            m_bytes += char(0x33);
            number(bits, 8);
            break;
        }
        case QMetaType::QByteArray:
            marker(0x4, quint64(v.toByteArray().size()));
            m_bytes += v.toByteArray();
            break;
        case QMetaType::QString: {
            const QString s = v.toString();
            // A single UTF-16 unit at 0x80 or above switches the whole string to marker 0x6. The
            // count is then in units, each unit written big-endian and one by one, so an unpaired
            // surrogate goes out as is. An all-ASCII string uses 0x5 with one byte per character.
            bool ascii = true;
            for (const QChar c : s)
                ascii = ascii && c.unicode() < 0x80;
            if (ascii) {
                marker(0x5, quint64(s.size()));
                m_bytes += s.toLatin1();
            } else {
                marker(0x6, quint64(s.size()));
                for (const QChar c : s)
                    number(c.unicode(), 2);
            }
            break;
        }
        case QMetaType::QVariantList:
            marker(0xA, quint64(refs.size()));
            for (quint64 r : refs)
                number(r, 8);
            break;
        case QMetaType::QVariantMap:
            // A dictionary's count is its number of pairs: 3 keys and 3 values give 6 refs and
            // count 3.
            marker(0xD, quint64(refs.size() / 2));
            for (quint64 r : refs)
                number(r, 8);
            break;
        default:
            break;
        }
        return index;
    }

    QByteArray m_bytes;
    QList<quint64> m_offsets;
};

} // namespace plisttest

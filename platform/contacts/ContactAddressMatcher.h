#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Tells which stored addresses (the phone numbers and e-mail addresses of the address book, in
// its order) name a correspondent's address.
// - E-mail addresses match whole, ignoring case.
// - Phone numbers match when they are one number: both are read with the region the phone
//   recorded for the address; without one, a number lacking its country code is read in the
//   region of the other number; else both are taken as national numbers. So the national and
//   international forms of a number match, with or without the trunk prefix, while numbers
//   that only share their last digits, or differ in their country, never do.
// - Text that is no phone number matches only the same text.
// Reading a number is costly, so a stored number is read only once a cheap test of its last
// digits makes it a candidate, and then once per region. Safe to share between threads.
class ContactAddressMatcher {
public:
    explicit ContactAddressMatcher(const QStringList& stored = {});
    ~ContactAddressMatcher();
    ContactAddressMatcher(const ContactAddressMatcher&) = delete;
    ContactAddressMatcher& operator=(const ContactAddressMatcher&) = delete;

    // Positions of the stored addresses that name the address, ascending. region: the ISO 3166
    // code the phone recorded for the address (any case), or empty when it recorded none.
    QList<qsizetype> matches(const QString& address, const QString& region = {}) const;
    // False when no stored address can name the address; cheap, reads no number.
    bool mayMatch(const QString& address) const { return !candidates(address).isEmpty(); }
    // One pair, decided as matches() decides it.
    static bool sameAddress(const QString& stored, const QString& address, const QString& region);

    qsizetype size() const { return static_cast<qsizetype>(entries_.size()); }

private:
    struct Reading;
    struct Entry;
    // Readings of one text by region, made when first needed.
    using Readings = std::vector<std::pair<std::string, std::unique_ptr<Reading>>>;

    static const Reading& readingIn(Readings& readings, const std::string& text,
                                    const std::string& region);
    // Ascending, without repeats.
    QList<qsizetype> candidates(const QString& address) const;
    void addCandidates(const QString& digits, QList<qsizetype>& out) const;
    bool decide(qsizetype index, const std::string& address, const std::string& region,
                Readings& addressReadings) const;

    std::vector<std::unique_ptr<Entry>> entries_;
    QHash<QString, QList<qsizetype>> emails_;
    QHash<QString, QList<qsizetype>> texts_;
    // Last seven significant digits of the longer numbers; every tail (two to six digits) and
    // the whole of the shorter ones.
    QHash<QString, QList<qsizetype>> longTails_;
    QHash<QString, QList<qsizetype>> shortWholes_;
    QHash<QString, QList<qsizetype>> shortTails_;
    mutable std::mutex lock_;
};

/*
 * Finds which stored addresses name a query address in two stages. First, candidates() looks up
 * cheap keys that the constructor built: e-mail keys, text keys and tails of significant digits.
 * Then decide() parses the query and each candidate with libphonenumber and compares the two
 * numbers. Parses of stored entries are cached per entry and per region in Entry::readings, and
 * are filled in under lock_, so later queries reuse them. The query's own parses last only for one
 * matches() call. sameAddress builds a one-entry matcher for a single pair.
 */
#include "platform/contacts/ContactAddressMatcher.h"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <utility>

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

namespace {

// The region key of a reading that takes a number without country code as it stands.
const std::string kAsItStands = "-";

// Seven trailing digits split long numbers from short ones in the indexes. Fewer than two
// significant digits are never looked up as a number.
constexpr qsizetype kLongTail = 7;
constexpr qsizetype kShortestNumber = 2;
// A national number has at most 17 digits.
constexpr qsizetype kLongestNumber = 17;

const PhoneNumberUtil& util() {
    return *PhoneNumberUtil::GetInstance();
}

// The digits that end a number (of any script, as ASCII) without its leading zeros; an
// extension ("ext. 12", "#12", ";12") is left off. zeros: how many leading zeros there were.
QString significantDigits(const QString& text, int* zeros = nullptr) {
    // Separators such as spaces, dots, dashes and parentheses are skipped. A letter, '#', ';' or
    // ',' ends the scan only after a digit, so a leading "Tel" is passed over. E.g. "0044 20 7946
    // 0000 #5" collects 00442079460000, stops at '#', counts 2 zeros and returns 442079460000.
    QString digits;
    for (const QChar c : text) {
        const int value = c.digitValue();
        if (value >= 0) {
            digits.append(QChar(u'0' + value));
        } else if (!digits.isEmpty() &&
                   (c.isLetter() || c == u'#' || c == u';' || c == u',')) {
            break;
        }
    }
    qsizetype first = 0;
    // Dropping leading zeros lets "020…" and "20…" share index keys. The count lets the
    // as-it-stands reading keep them.
    while (first < digits.size() && digits.at(first) == u'0') {
        ++first;
    }
    if (zeros) {
        *zeros = static_cast<int>(first);
    }
    return digits.mid(first);
}

QString emailKey(const QString& address) {
    return address.trimmed().toCaseFolded();
}

QString textKey(const QString& address) {
    // Spaces, dashes and plus signs are dropped before case folding, so "+1-555" and "1 555" both
    // give "1555".
    QString key = address;
    key.remove(u' ');
    key.remove(u'-');
    key.remove(u'+');
    return key.toCaseFolded();
}

// An ISO 3166 code the library knows, upper case, or empty.
std::string regionCode(const QString& region) {
    const std::string code = region.trimmed().toUpper().toStdString();
    // GetCountryCodeForRegion returns 0 for a code the library does not know. An unknown or blank
    // code therefore yields empty, and the address is then read as if no region had been recorded.
    return !code.empty() && util().GetCountryCodeForRegion(code) != 0 ? code : std::string();
}

// The main region of a country calling code, or empty for none or a non-geographic one.
std::string regionOf(int countryCode) {
    std::string region;
    util().GetRegionCodeForCountryCode(countryCode, &region);
    // The library answers "ZZ" for an unassigned calling code and "001" for a non-geographic one.
    // Neither can serve as a region to reparse in.
    return region == "ZZ" || region == "001" ? std::string() : region;
}

void append(const QHash<QString, QList<qsizetype>>& index, const QString& key,
            QList<qsizetype>& out) {
    // Appends the whole list under the key. The same position may come from several indexes;
    // candidates() removes the repeats.
    const auto it = index.constFind(key);
    if (it != index.constEnd()) {
        out.append(*it);
    }
}

} // namespace

// One parse of a text. Number means a phone number came out; NoCountry means that, read without a
// region, only the missing country code stopped it; Text covers everything else.
struct ContactAddressMatcher::Reading {
    enum class Kind { Number, NoCountry, Text };
    Kind kind = Kind::Text;
    PhoneNumber number;

    // region: a region code, empty to read only a number with its country code, or
    // kAsItStands to take a number without one as a national number of no known country.
    static std::unique_ptr<Reading> of(const std::string& text, const std::string& region) {
        auto reading = std::make_unique<Reading>();
        // The as-it-stands reading builds the number by hand with country code 0. E.g. "0612345"
        // gives national number 612345 with the Italian leading-zero flag, and "00612" gives 612
        // with two leading zeros recorded. Outside 2 to 17 digits the kind stays Text.
        if (region == kAsItStands) {
            int zeros = 0;
            const QString digits = significantDigits(QString::fromStdString(text), &zeros);
            if (digits.size() >= kShortestNumber && digits.size() <= kLongestNumber) {
                reading->kind = Kind::Number;
                reading->number.set_country_code(0);
                reading->number.set_national_number(digits.toULongLong());
                if (zeros > 0) {
                    reading->number.set_italian_leading_zero(true);
                }
                if (zeros > 1) {
                    reading->number.set_number_of_leading_zeros(zeros);
                }
            }
            return reading;
        }
        // Parsing in "ZZ" succeeds only for numbers that carry their country code. Failing for a
        // missing code becomes NoCountry, so decide() can retry in the other number's region.
        const auto error = util().Parse(text, region.empty() ? "ZZ" : region, &reading->number);
        if (error == PhoneNumberUtil::NO_PARSING_ERROR) {
            reading->kind = Kind::Number;
        } else if (region.empty() && error == PhoneNumberUtil::INVALID_COUNTRY_CODE_ERROR) {
            reading->kind = Kind::NoCountry;
        }
        return reading;
    }
};

// One stored address: its text for parsing, its text key (left empty for e-mail addresses) and its
// parses cached by region.
struct ContactAddressMatcher::Entry {
    std::string text;
    QString textKey;
    Readings readings;
};

ContactAddressMatcher::ContactAddressMatcher(const QStringList& stored) {
    entries_.reserve(static_cast<std::size_t>(stored.size()));
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QString& address = stored.at(i);
        auto entry = std::make_unique<Entry>();
        entry->text = address.toStdString();
        // Any text with '@' is an e-mail address and is keyed only by emailKey. A blank one still
        // gets an entry but goes into no index, so entries_[i] always stays stored[i].
        if (address.contains(u'@')) {
            if (!address.trimmed().isEmpty()) {
                emails_[emailKey(address)].append(i);
            }
            entries_.push_back(std::move(entry));
            continue;
        }
        entry->textKey = textKey(address);
        if (!entry->textKey.isEmpty()) {
            texts_[entry->textKey].append(i);
        }
        const QString digits = significantDigits(address);
        if (digits.size() >= kLongTail) {
            longTails_[digits.right(kLongTail)].append(i);
        } else if (digits.size() >= kShortestNumber) {
            shortWholes_[digits].append(i);
        }
        // Every number of two or more digits adds its tails of two to six digits, long numbers
        // included. E.g. 5550100 goes into longTails_ under 5550100 and into shortTails_ under 00
        // through 550100. 4100 goes into shortWholes_ under 4100 and into shortTails_ under 00,
        // 100 and 4100.
        for (qsizetype k = kShortestNumber; k < kLongTail && k <= digits.size(); ++k) {
            shortTails_[digits.right(k)].append(i);
        }
        entries_.push_back(std::move(entry));
    }
}

ContactAddressMatcher::~ContactAddressMatcher() = default;

// Two numbers can be one only when their significant digits end alike over at least seven
// digits, or over the whole of the shorter one.
void ContactAddressMatcher::addCandidates(const QString& digits, QList<qsizetype>& out) const {
    // A query of seven or more digits looks up its last seven in longTails_. A shorter query looks
    // up shortTails_ and finds stored numbers ending in all of it. Its own tails shorter than
    // itself then find, in shortWholes_, short stored numbers it ends with. E.g. 2025550100 looks
    // up 5550100, then 00 to 550100, so a stored 100 becomes a candidate.
    const qsizetype n = digits.size();
    if (n < kShortestNumber) {
        return;
    }
    if (n >= kLongTail) {
        append(longTails_, digits.right(kLongTail), out);
    } else {
        append(shortTails_, digits, out);
    }
    for (qsizetype k = kShortestNumber; k < std::min(n, kLongTail); ++k) {
        append(shortWholes_, digits.right(k), out);
    }
}

const ContactAddressMatcher::Reading&
ContactAddressMatcher::readingIn(Readings& readings, const std::string& text,
                                 const std::string& region) {
    // A linear search by region key. A miss parses once and appends. The reference points at the
    // unique_ptr's object, so it stays valid when the vector later grows.
    for (const auto& [key, reading] : readings) {
        if (key == region) {
            return *reading;
        }
    }
    readings.emplace_back(region, Reading::of(text, region));
    return *readings.back().second;
}

bool ContactAddressMatcher::decide(qsizetype index, const std::string& address,
                                   const std::string& region, Readings& addressReadings) const {
    using Kind = Reading::Kind;
    Entry& entry = *entries_[static_cast<std::size_t>(index)];
    const auto storedReading = [&](const std::string& in) -> const Reading& {
        return readingIn(entry.readings, entry.text, in);
    };
    const Reading* a = nullptr;
    const Reading* s = nullptr;
    // With a recorded region, both texts are parsed in it. Without one, each side needs its own
    // country code. A side lacking it is reparsed in the main region of the other side's code;
    // e.g. "020 7946 0000" against "+44 20 7946 0000" is read in GB. A side still lacking a
    // country is taken as it stands.
    if (!region.empty()) {
        a = &readingIn(addressReadings, address, region);
        s = &storedReading(region);
    } else {
        a = &readingIn(addressReadings, address, {});
        s = &storedReading({});
        if (a->kind == Kind::NoCountry && s->kind == Kind::Number) {
            if (const std::string other = regionOf(s->number.country_code()); !other.empty()) {
                a = &readingIn(addressReadings, address, other);
            }
        } else if (s->kind == Kind::NoCountry && a->kind == Kind::Number) {
            if (const std::string other = regionOf(a->number.country_code()); !other.empty()) {
                s = &storedReading(other);
            }
        }
        if (a->kind == Kind::NoCountry) {
            a = &readingIn(addressReadings, address, kAsItStands);
        }
        if (s->kind == Kind::NoCountry) {
            s = &storedReading(kAsItStands);
        }
    }
    // When either side is not a phone number, only equal, non-empty text keys match.
    if (a->kind != Kind::Number || s->kind != Kind::Number) {
        const QString key = textKey(QString::fromStdString(address));
        return !key.isEmpty() && key == entry.textKey;
    }
    // EXACT_MATCH and NSN_MATCH accept and SHORT_NSN_MATCH is narrowed below; any other result
    // rejects.
    switch (util().IsNumberMatch(a->number, s->number)) {
    case PhoneNumberUtil::EXACT_MATCH:
    case PhoneNumberUtil::NSN_MATCH:
        return true;
    case PhoneNumberUtil::SHORT_NSN_MATCH:
        // Only a leading zero or an extension apart; a number that merely ends the other one
        // may be anyone's.
        return a->number.national_number() == s->number.national_number();
    default:
        return false;
    }
}

QList<qsizetype> ContactAddressMatcher::candidates(const QString& address) const {
    QList<qsizetype> candidates;
    // An e-mail query consults only emails_. Its one list was filled in ascending order without
    // repeats, so it needs no sorting.
    if (address.contains(u'@')) {
        if (!address.trimmed().isEmpty()) {
            append(emails_, emailKey(address), candidates);
        }
        return candidates;
    }
    if (const QString key = textKey(address); !key.isEmpty()) {
        append(texts_, key, candidates);
    }
    addCandidates(significantDigits(address), candidates);
    // The text-key and digit lookups can name the same position twice. Sorting, then unique, keeps
    // the result ascending and without repeats.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    return candidates;
}

QList<qsizetype> ContactAddressMatcher::matches(const QString& address,
                                                const QString& region) const {
    const QList<qsizetype> candidates = this->candidates(address);
    // E-mail results need no parsing, and an empty shortlist leaves nothing to parse.
    if (candidates.isEmpty() || address.contains(u'@')) {
        return candidates;
    }
    const std::string text = address.toStdString();
    const std::string code = regionCode(region);
    Readings addressReadings;
    QList<qsizetype> found;
    // decide() fills the cached parses of entries from this const method, so each call to it runs
    // under the lock.
    const std::lock_guard guard(lock_);
    for (const qsizetype index : std::as_const(candidates)) {
        if (decide(index, text, code, addressReadings)) {
            found.append(index);
        }
    }
    return found;
}

bool ContactAddressMatcher::sameAddress(const QString& stored, const QString& address,
                                        const QString& region) {
    // A temporary one-entry matcher, so no parse is kept between calls.
    return !ContactAddressMatcher(QStringList{stored}).matches(address, region).isEmpty();
}

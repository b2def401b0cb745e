#pragma once

#include "conversations/ConversationLoader.h"
#include "conversations/PagedSelectionModel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// The SMS and iMessage conversation list without its widgets: two sections (keyed by address)
// paged together, 90 conversations each per page, with the identifiers every address hands to
// the export. Every section ends with a trailing blank row rule that the screen's table follows.
class ConversationListModel : public PagedSelectionModel {
public:
    static constexpr std::int64_t kPageSize = 90;

    enum Section { SMSSection = 0, IMessageSection = 1 };

    // The identifier lists handed to the export screen: one entry per selected conversation.
    struct IdentifierLists {
        QList<QStringList> sms;
        QList<QStringList> iMessage;
    };

    ConversationListModel() : PagedSelectionModel(2, kPageSize) {}

    // Empties the full lists and both selections (the start of a load).
    void clearForLoad();
    // Takes the lists of a load; the shown lists become copies of the full ones.
    void setLists(const ConversationLoader::Lists& lists);

    int numberOfRowsInSection(int section) const;

    // The thread counter's two numbers and its text "Threads %d of %d".
    std::int64_t shownThreads() const;
    std::int64_t totalThreads() const;
    QString indicatorText() const;

    void addSMSSelection(const QString& address) { addSelection(SMSSection, address); }
    void addiMessageSelection(const QString& address) { addSelection(IMessageSection, address); }
    std::int64_t indexOfSMSSelection(const QString& address) const {
        return indexOfSelection(SMSSection, address);
    }
    std::int64_t indexOfiMessageSelection(const QString& address) const {
        return indexOfSelection(IMessageSection, address);
    }
    std::int64_t originalIndexOfSMSSelection(const QString& address) const {
        return originalIndexOfSelection(SMSSection, address);
    }
    std::int64_t originalIndexOfiMessageSelection(const QString& address) const {
        return originalIndexOfSelection(IMessageSection, address);
    }

    // The entries of the ticked conversations in selection order: the GIDs entry of the first
    // equal SMS address, the account_ids entry of the first equal iMessage address. An address
    // the full list no longer holds adds nothing and logs "DAMN SMS -1".
    IdentifierLists identifierLists() const;

    const QStringList& smsAddressList() const { return keys(SMSSection); }
    const QStringList& iMessageAddressList() const { return keys(IMessageSection); }
    const QStringList& searchedSMSAddressList() const { return shownKeys(SMSSection); }
    const QStringList& searchediMessageAddressList() const { return shownKeys(IMessageSection); }
    // SMS names first, then iMessage names.
    QStringList names() const { return names(SMSSection) + names(IMessageSection); }
    QStringList searchedNames() const {
        return shownNames(SMSSection) + shownNames(IMessageSection);
    }
    const QList<QStringList>& GIDs() const { return GIDs_; }
    const QList<QStringList>& account_ids() const { return account_ids_; }
    const QStringList& selectedSMS() const { return selection(SMSSection); }
    const QStringList& selectediMessage() const { return selection(IMessageSection); }

    using PagedSelectionModel::names;

private:
    QList<QStringList> GIDs_;
    QList<QStringList> account_ids_;
};

#pragma once

#include "conversations/ConversationLoader.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// The conversation list without its widgets: the full and the shown (searched) lists, the two
// selections and the page start. Both sections are paged together, 90 conversations each per
// page; every section ends with a trailing blank row rule that the screen's table follows.
class ConversationListModel {
public:
    static constexpr std::int64_t kPageSize = 90;

    enum Section { SMSSection = 0, IMessageSection = 1 };

    // What one row of the table shows; both texts are empty on a blank row.
    struct Row {
        QString name;
        QString address;
        bool blank = true;
    };

    // The identifier lists handed to the export screen: one entry per selected conversation.
    struct IdentifierLists {
        QList<QStringList> sms;
        QList<QStringList> iMessage;
    };

    // Empties the full lists and both selections (the start of a load).
    void clearForLoad();
    // Takes the lists of a load; the shown lists become copies of the full ones.
    void setLists(const ConversationLoader::Lists& lists);

    // Narrows the shown lists to the conversations whose address or name contains text, ignoring
    // letter case; an empty text shows everything. The page start and the selection stay.
    void search(const QString& text);

    int numberOfRowsInSection(int section) const;
    Row rowAt(int section, int row) const;
    // Whether the row shows a conversation (and can be ticked).
    bool isConversationRow(int section, int row) const;

    // Move the page when the other side has something to show; return whether it moved.
    bool presentNextThreads();
    bool presentPreviousThreads();

    // The thread counter's two numbers and its text "Threads %d of %d".
    std::int64_t shownThreads() const;
    std::int64_t totalThreads() const;
    QString indicatorText() const;

    void addSMSSelection(const QString& address);
    void addiMessageSelection(const QString& address);
    std::int64_t indexOfSMSSelection(const QString& address) const;
    std::int64_t indexOfiMessageSelection(const QString& address) const;
    std::int64_t originalIndexOfSMSSelection(const QString& address) const;
    std::int64_t originalIndexOfiMessageSelection(const QString& address) const;
    // The selection of a section by section number.
    void addSelection(int section, const QString& address);
    std::int64_t indexOfSelection(int section, const QString& address) const;
    // Removes the entry at index of the section's selection; an index of -1 removes nothing.
    void removeSelectionAt(int section, std::int64_t index);

    // Ticks every conversation of the current search result, on every page, skipping addresses
    // already ticked.
    void selectAllShown();
    void clearSelection();
    bool hasSelection() const { return !selectedSMS_.isEmpty() || !selectediMessage_.isEmpty(); }
    qsizetype selectionCount() const { return selectedSMS_.size() + selectediMessage_.size(); }

    // The entries of the ticked conversations in selection order: the GIDs entry of the first
    // equal SMS address, the account_ids entry of the first equal iMessage address. An address
    // the full list no longer holds adds nothing and logs "DAMN SMS -1".
    IdentifierLists identifierLists() const;

    const QStringList& smsAddressList() const { return smsAddressList_; }
    const QStringList& iMessageAddressList() const { return iMessageAddressList_; }
    const QStringList& searchedSMSAddressList() const { return searchedSMSAddressList_; }
    const QStringList& searchediMessageAddressList() const { return searchediMessageAddressList_; }
    const QStringList& names() const { return names_; }
    const QStringList& searchedNames() const { return searchedNames_; }
    const QList<QStringList>& GIDs() const { return GIDs_; }
    const QList<QStringList>& account_ids() const { return account_ids_; }
    const QStringList& selectedSMS() const { return selectedSMS_; }
    const QStringList& selectediMessage() const { return selectediMessage_; }
    std::int64_t baseIndex() const { return baseIndex_; }
    void setBaseIndex(std::int64_t baseIndex) { baseIndex_ = baseIndex; }

private:
    // Entries of a shown list of n entries on the current page.
    std::int64_t remaining(std::int64_t n) const;

    QStringList smsAddressList_;
    QStringList iMessageAddressList_;
    QStringList searchedSMSAddressList_;
    QStringList searchediMessageAddressList_;
    QStringList names_;
    QStringList searchedNames_;
    QStringList selectedSMS_;
    QStringList selectediMessage_;
    QList<QStringList> GIDs_;
    QList<QStringList> account_ids_;
    std::int64_t baseIndex_ = 0;
};

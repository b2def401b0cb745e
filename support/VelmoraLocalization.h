#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// The translation table of the device's language, chosen once per process.
class VelmoraLocalization {
public:
    static VelmoraLocalization* sharedInstance();

    VelmoraLocalization(const VelmoraLocalization&) = delete;
    VelmoraLocalization& operator=(const VelmoraLocalization&) = delete;

    // "Translation not found" when the chosen table lacks the key or there is no table.
    QString translationFor(const QString& key) const;

    QMap<QString, QString> availableLanguages() const { return availableLanguages_; }
    // nullopt when location 1 holds no file.
    std::optional<QVariantList> keys() const { return keys_; }
    QString locationPath() const { return locationPath_; }

private:
    VelmoraLocalization();
    void setupItalian();
    void setupEnglish();
    void setupDutch();
    void setupSpanish();
    void setupFrench();
    void setupGerman();
    void setupPolish();
    int load(const QString& language);

    QMap<QString, QString> availableLanguages_;
    std::optional<QMap<QString, QString>> translations_;
    std::optional<QVariantList> keys_;
    QString locationPath_;
};

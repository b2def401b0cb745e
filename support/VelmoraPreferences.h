#pragma once

#include <QMap>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

// The one store of the export options: a dictionary of strings kept in memory and written as a
// keyed archive after every change. Values are QString; a null QString means "no value".
class VelmoraPreferences {
public:
    using Dictionary = QMap<QString, QString>;

    static VelmoraPreferences* sharedPreferences(const QString& app);

    VelmoraPreferences(const VelmoraPreferences&) = delete;
    VelmoraPreferences& operator=(const VelmoraPreferences&) = delete;

    void killSharedPreferences();
    QString valueForKey(const QString& key) const;
    // A null value removes the key.
    void writeValue(const QString& value, const QString& key);
    void reloadPreferences();
    // nullopt changes nothing.
    void writeDefaults(const std::optional<Dictionary>& defaults);
    bool preferencesExist() const;

    // nullopt: the store has no dictionary (after a reload that found no file).
    std::optional<Dictionary> preferences() const;
    void setPreferences(const std::optional<Dictionary>& preferences);
    QString app() const;
    void setApp(const QString& app);
    QString filePath() const;
    void setFilePath(const QString& filePath);

private:
    explicit VelmoraPreferences(const QString& app);
    bool archive() const;

    std::optional<Dictionary> preferences_;
    QString app_;
    QString filePath_;
    mutable std::recursive_mutex lock_;
};

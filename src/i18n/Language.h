#pragma once

#include <QString>
#include <QStringList>

// The one place that picks the interface language. The Chinese texts are the sources, so Chinese needs no
// translator; every other language gets the English one.
namespace Language {

// "zh" or "en": the setting when it names one of them, else the first of the user's interface languages.
QString Choose(const QString& setting, const QStringList& uiLanguages);

// The language for this user: the "language" setting over the system's interface languages.
QString ForUser();

// Installs the translations for `language` into the running application; false when a translation of
// ours could not be loaded. Call before the first window is made.
bool Install(const QString& language);

}  // namespace Language

#include "i18n/Language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTranslator>

#include "platform/AppSettings.h"

static void InitQrc() { Q_INIT_RESOURCE(tarvo_translations); }

namespace Language {

QString Choose(const QString& setting, const QStringList& uiLanguages) {
    const QString chosen = setting.trimmed().toLower();
    if (chosen == QLatin1String("zh") || chosen == QLatin1String("en")) return chosen;
    // "zh", "zh-CN", "zh_TW", "zh-Hans-CN": any Chinese reads the source texts.
    const QString first = uiLanguages.isEmpty() ? QString() : uiLanguages.first().toLower();
    const bool chinese = first == QLatin1String("zh") || first.startsWith(QLatin1String("zh-")) ||
                         first.startsWith(QLatin1String("zh_"));
    return chinese ? QStringLiteral("zh") : QStringLiteral("en");
}

QString ForUser() { return Choose(Platform::LanguageSetting(), QLocale::system().uiLanguages()); }

bool Install(const QString& language) {
    if (language == QLatin1String("zh")) return true;
    InitQrc();
    auto* app = QCoreApplication::instance();
    bool all = true;
    // One file per library of the client, all English. Picked by name here rather than by a name filter,
    // which would build a regular expression (and its compiler's pages) at start-up.
    const QDir dir(QStringLiteral(":/i18n"));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        if (!name.endsWith(QLatin1String("_en.qm"))) continue;
        auto* translator = new QTranslator(app);
        if (translator->load(dir.filePath(name))) {
            QCoreApplication::installTranslator(translator);
        } else {
            delete translator;
            all = false;
        }
    }
    return all;
}

}  // namespace Language

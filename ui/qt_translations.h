#pragma once

#include <QLocale>

class QObject;
class QTranslator;

namespace tapegrove {

// Puts Qt's own texts (file dialogs, standard buttons) into Brazilian
// Portuguese, like the rest of the window. The translator belongs to
// `owner`; null when the system has no such translation, and Qt then keeps
// its English texts.
QTranslator* installQtTranslations(QObject* owner);

// Makes Brazilian Portuguese the default locale, by which Qt's own widgets
// write dates, file types, sizes and numbers (file panels, spin boxes). The
// window's own number texts keep their fixed formats ("0.0 dB"), and the
// files the program writes stay locale-free (base/number_text.h); neither
// depends on the default locale. Call it before any widget is made.
void usePortugueseLocale();

// The locale the user's typed numbers follow (the export sheet's offsets):
// the default locale from before `usePortugueseLocale`, so a user whose
// system writes "1.5" still types it so; the default locale until then.
QLocale userLocale();

} // namespace tapegrove

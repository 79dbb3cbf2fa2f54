#pragma once

class QObject;
class QTranslator;

namespace tapegrove {

// Puts Qt's own texts (file dialogs, standard buttons) into Brazilian
// Portuguese, like the rest of the window. The translator belongs to
// `owner`; null when the system has no such translation, and Qt then keeps
// its English texts.
QTranslator* installQtTranslations(QObject* owner);

} // namespace tapegrove

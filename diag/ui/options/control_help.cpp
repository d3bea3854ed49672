/*
 * Gives controls on a page context help from a table of object names and topic numbers.
 * AttachControlHelp finds each control and its topic. It sets the topic's HTML as the control's
 * What's This text and adds a right-click menu that opens popup help for that topic.
 * ControlHelpTopic maps a widget to its topic by looking at the widget and then at each of its
 * parents.
 */
#include "diag/ui/options/control_help.h"

#include <QLineEdit>
#include <QMenu>
#include <QWidget>

#include "diag/dialogs/help_document.h"
#include "diag/dialogs/help_file.h"

namespace kel::diag {

void AttachControlHelp(QWidget& page, std::span<const ControlHelp> table,
                       const HelpDocument& document) {
    for (const ControlHelp& entry : table) {
        auto* control = page.findChild<QWidget*>(entry.objectName);
        const HelpTopic* topic = document.Find(entry.topic);
        // An entry whose control is not on the page, or whose topic is not in the document, is
        // skipped without any message.
        if (control == nullptr || topic == nullptr) {
            continue;
        }
        control->setWhatsThis(QString::fromStdString(HelpTopicHtml(document, *topic)));
        // A text box keeps its own editing menu.
        if (qobject_cast<QLineEdit*>(control) != nullptr) {
            // Such controls keep the What's This text but get no custom menu.
            continue;
        }
        control->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(control, &QWidget::customContextMenuRequested, control,
                         [control, number = entry.topic](QPoint at) {
                             QMenu menu(control);
                             menu.setObjectName("controlHelpMenu");
                             const QAction* whatsThis = menu.addAction(QObject::tr("What's This?"));
                             const QPoint where = control->mapToGlobal(at);
                             // Popup help opens only when the user picks the item. Dismissing the
                             // menu does nothing.
                             if (menu.exec(where) == whatsThis) {
                                 ShowPopupHelp(number, where);
                             }
                         });
    }
}

int ControlHelpTopic(std::span<const ControlHelp> table, const QWidget* control) {
    // The nearest listed ancestor wins, and within one widget the first matching entry wins. The
    // result is 0 when neither the widget nor any parent is in the table.
    for (; control != nullptr; control = control->parentWidget()) {
        for (const ControlHelp& entry : table) {
            if (control->objectName() == entry.objectName) {
                return entry.topic;
            }
        }
    }
    return 0;
}

}  // namespace kel::diag

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelm.Core
import Kelm.Ui
import Kelm.Home

// The 70-pixel bar over the home body: the title ("Accueil" or the category), the search box
// centred in the free middle (it opens the search page; it is no field), the content language
// menu (home view only), the playlist reload and quit.
FocusScope {
    id: header
    objectName: "homeHeader"
    required property HomeController controller

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.surfaceDim }
            GradientStop { position: 1; color: Theme.background }
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 12

        Text {
            objectName: "homeTitle"
            Layout.maximumWidth: 450
            text: header.controller.title
            color: Theme.text
            font.pixelSize: 20
            font.bold: true
            elide: Text.ElideRight
            maximumLineCount: 1
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Rectangle {
                id: searchBox
                objectName: "searchBox"
                anchors.centerIn: parent
                width: Math.min(300, parent.width)
                height: 40
                radius: 20
                color: Theme.surfaceHigh
                border.width: activeFocus ? 2 : 1
                border.color: activeFocus ? Theme.onSurface : Theme.outline
                activeFocusOnTab: true
                RemoteKeys.onActivated: header.controller.openSearch()
                RemoteKeys.movesFocus: false

                Row {
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        font.family: Icons.family
                        font.pixelSize: 20
                        color: Theme.textSecondary
                        text: Icons.named("search")
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Texts.tr("search_hint")
                        color: Theme.textSecondary
                        font.pixelSize: 15
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: header.controller.openSearch()
                }
            }
        }

        ComboBox {
            id: languageMenu
            objectName: "contentLanguageMenu"
            visible: header.controller.allCategory
            Layout.preferredWidth: 130
            model: header.controller.languageLabels
            currentIndex: header.controller.languageCodes.indexOf(header.controller.contentLanguage)
            onActivated: (index) => header.controller.setContentLanguage(header.controller.languageCodes[index])
            background: Rectangle {
                radius: 8
                color: Theme.surfaceHigh
                border.width: languageMenu.activeFocus ? 2 : 1
                border.color: languageMenu.activeFocus ? Theme.focus : Theme.outline
            }
            contentItem: Text {
                leftPadding: 10
                text: languageMenu.displayText
                color: Theme.text
                font: languageMenu.font
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            // Select opens the list; while it is open the menu's own keys move in it, choose
            // (select) and close it (back), so the remote's handler stands aside.
            RemoteKeys.onActivated: languageMenu.popup.open()
            RemoteKeys.enabled: !languageMenu.popup.visible
        }

        CircleIconButton {
            // An account that failed stays named here; its reason shows as the tooltip.
            objectName: "failedAccountsButton"
            visible: header.controller.failedAccounts !== ""
            iconName: "warning"
            color: Theme.negative
            tooltip: header.controller.failedAccounts
            onTapped: header.controller.reloadPlaylist()
        }
        CircleIconButton {
            objectName: "reloadButton"
            iconName: "refresh"
            tooltip: "Mise à jour playlist"
            onTapped: header.controller.reloadPlaylist()
        }
        CircleIconButton {
            objectName: "quitButton"
            iconName: "logout"
            color: Theme.negative
            tooltip: "Quitter"
            onTapped: header.controller.quit()
        }
    }
}

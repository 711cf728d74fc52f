#pragma once

#include "core/input/appaction.h"
#include "features/multiview/multiviewlayout.h"
#include "core/records/profile.h"
#include "core/files/filedialogs.h"
#include "core/result.h"
#include "features/multiview/multiviewtile.h"
#include "features/multiview/pickerepisodes.h"
#include "features/multiview/popoutlauncher.h"
#include "playback/engine/audiodevices.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace kelm {

// The multi-view screen without its pixels: four slots in a 2x2 grid, each playing through its
// own tile, the slot that is heard, the maximised slot, zapping inside a slot's group, the
// volume badge, the source picker's lists, and the layout kept in "multiview_slots".
class MultiViewController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<QObject *> tiles READ tileObjects CONSTANT)
    Q_PROPERTY(int audioFocusSlot READ audioFocusSlot NOTIFY audioFocusSlotChanged)
    // -1: the grid shows all four.
    Q_PROPERTY(int maximisedSlot READ maximisedSlot NOTIFY maximisedSlotChanged)
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(bool restoring READ restoring NOTIFY restoringChanged)
    // -1: no badge.
    Q_PROPERTY(int badgeSlot READ badgeSlot NOTIFY badgeSlotChanged)

    // The source picker: the slot it fills (-1: closed), the accounts and the one shown (-1: a
    // playlist file), the groups of its content and the channels of the selected group.
    Q_PROPERTY(int pickerSlot READ pickerSlot NOTIFY pickerChanged)
    Q_PROPERTY(QStringList pickerProfiles READ pickerProfiles NOTIFY pickerChanged)
    Q_PROPERTY(int pickerProfileIndex READ pickerProfileIndex NOTIFY pickerChanged)
    Q_PROPERTY(QString pickerSourceName READ pickerSourceName NOTIFY pickerChanged)
    Q_PROPERTY(bool pickerLoading READ pickerLoading NOTIFY pickerChanged)
    Q_PROPERTY(QStringList pickerGroups READ pickerGroups NOTIFY pickerChanged)
    Q_PROPERTY(QString pickerGroup READ pickerGroup NOTIFY pickerChanged)
    Q_PROPERTY(QStringList pickerChannels READ pickerChannels NOTIFY pickerChanged)
    // Per channel row: a series, which opens its episodes instead of playing.
    Q_PROPERTY(QList<bool> pickerSeriesRows READ pickerSeriesRows NOTIFY pickerChanged)
    // The episode list in place of the channels: the series' name and one text a row, and
    // whether a series' episodes are being loaded.
    Q_PROPERTY(bool pickerEpisodeView READ pickerEpisodeView NOTIFY pickerChanged)
    Q_PROPERTY(QString pickerSeriesName READ pickerSeriesName NOTIFY pickerChanged)
    Q_PROPERTY(QStringList pickerEpisodes READ pickerEpisodes NOTIFY pickerChanged)
    Q_PROPERTY(bool pickerEpisodesLoading READ pickerEpisodesLoading NOTIFY pickerChanged)

    // The audio dialog of a slot (-1: closed) and the outputs the engine listed when it opened,
    // each {name, label}; the engine's default is the dialog's own first row, never listed here.
    // The remote's place in the heard slot's bar (a BarButton), -1 on the tile itself.
    Q_PROPERTY(int barButton READ barButton NOTIFY barButtonChanged)
    Q_PROPERTY(int audioDialogSlot READ audioDialogSlot NOTIFY audioDialogChanged)
    Q_PROPERTY(QVariantList audioDevices READ audioDevices NOTIFY audioDialogChanged)

public:
    // The buttons of a playing tile's bar, left to right.
    enum BarButton { BarPrevious, BarNext, BarDevice, BarPopOut, BarMaximise, BarClose };
    Q_ENUM(BarButton)

    explicit MultiViewController(QObject *parent = nullptr);
    ~MultiViewController() override;

    // Where the picker and zapping find an account's channels: ProfileContent, or the tests' own.
    using ContentLoader = std::function<QCoro::Task<Result<ContentList>>(ProfilePtr)>;
    void setContentLoader(ContentLoader loader) { m_loader = std::move(loader); }

    QList<QObject *> tileObjects() const;
    MultiViewTile &tile(int slot) const { return *m_tiles[std::size_t(slot)]; }
    int audioFocusSlot() const { return m_audioFocusSlot; }
    int maximisedSlot() const { return m_maximisedSlot; }
    bool fullScreen() const { return m_fullScreen; }
    bool restoring() const { return m_restoring; }
    int badgeSlot() const { return m_badgeSlot; }
    int barButton() const { return m_barButton; }

    Q_INVOKABLE void setAudioFocusSlot(int slot);
    Q_INVOKABLE void toggleSlotMaximised(int slot);
    // A wheel step over a slot; `deltaY` negative turns the volume up by 5, anything else down.
    Q_INVOKABLE void onSlotWheel(int slot, double deltaY);
    // The volume slider of a slot.
    Q_INVOKABLE void setSlotVolume(int slot, double volume);
    // An engine output device name; empty for the engine's default.
    Q_INVOKABLE void setSlotAudioDevice(int slot, const QString &device);
    Q_INVOKABLE void clearSlot(int slot);
    // Hands the slot's stream to a window of its own (a further process of this program); on a
    // successful start the slot shows the popped-out marker and stops playing. A failed start
    // changes nothing.
    Q_INVOKABLE void popOutSlot(int slot);
    // For tests: what starts the process.
    void setPopoutLauncher(PopoutLauncher launcher) { m_popoutLauncher = std::move(launcher); }
    Q_INVOKABLE void clearAllSlots();
    // The next (+1) or previous (-1) item of the slot's group, round the group, in the content
    // of the account it was picked from (the active one when that is gone).
    Q_INVOKABLE void zapSlot(int slot, int step);
    Q_INVOKABLE void toggleFullScreen();
    // Seeks of a maximised film, in seconds; back never before 0.
    Q_INVOKABLE void seekSlotBy(int slot, int seconds);
    // Leaves the screen.
    Q_INVOKABLE void close();

    void assignSlot(int slot, ContentItemPtr item, std::optional<QString> profileId, std::optional<QString> group);

    // The stored layout: read once after the first frame; changes are saved from then on, one
    // write for all the changes of one event.
    Q_INVOKABLE void restoreSlots();
    void scheduleSlotsSave();
    bool savePending() const { return m_savePending; }

    // Keys: arrows move the heard slot through the grid, Enter fills an empty slot or maximises
    // a playing one, channel and page keys zap the heard slot, back restores or leaves. Down
    // from a playing slot goes into its bar, where left and right walk the buttons, Enter
    // presses one (as the pointer would), and up or back come out onto the tile again.
    Q_INVOKABLE bool onMultiViewKey(int qtKey, int modifiers, bool autoRepeat);
    void dispatchMultiViewAction(AppAction action);

    // The source picker.
    int pickerSlot() const { return m_pickerSlot; }
    QStringList pickerProfiles() const;
    int pickerProfileIndex() const;
    QString pickerSourceName() const { return m_pickerProfile ? m_pickerProfile->name : QString(); }
    bool pickerLoading() const { return m_pickerLoading; }
    QStringList pickerGroups() const { return m_pickerGroups; }
    QString pickerGroup() const { return m_pickerGroup; }
    QStringList pickerChannels() const;
    QList<bool> pickerSeriesRows() const;
    bool pickerEpisodeView() const { return m_pickerEpisodeView; }
    QString pickerSeriesName() const;
    QStringList pickerEpisodes() const;
    bool pickerEpisodesLoading() const { return m_pickerEpisodesLoading; }
    // Opens on the active account.
    Q_INVOKABLE void openSourcePicker(int slot);
    // Shows another account; the one shown already is not loaded again.
    Q_INVOKABLE void selectPickerProfile(int row);
    // A playlist file, read as an account of its own for as long as the picker is open.
    Q_INVOKABLE void openPickerPlaylistFile(const QUrl &file);
    // A stream address typed by the user, played exactly as typed under `name` ("Web" when
    // empty), in the group "Web" of the active account; without an active account it is dropped
    // and the picker stays open. True when the slot took it.
    Q_INVOKABLE bool addWebStream(const QString &name, const QString &url);
    // Asks for a playlist file (m3u, m3u8, txt), then opens it as above; cancelled: nothing.
    Q_INVOKABLE void importPickerPlaylistFile();
    // For tests: the file chooser.
    void setFileDialogs(std::shared_ptr<FileDialogs> dialogs) { m_dialogs = std::move(dialogs); }
    Q_INVOKABLE void selectPickerGroup(const QString &group);
    // Fills the picker's slot with the row of the selected group's channels and closes it; a
    // series lists its episodes instead, loaded from the series' own account.
    Q_INVOKABLE void pickChannel(int row);
    // Fills the picker's slot with the row's episode and closes it; the slot's group is the
    // series' group.
    Q_INVOKABLE void pickEpisode(int row);
    // The back arrow of the episode list: the channels again (the episodes stay loaded).
    Q_INVOKABLE void leavePickerEpisodes();
    Q_INVOKABLE void closeSourcePicker();

    // The audio dialog.
    int audioDialogSlot() const { return m_audioDialogSlot; }
    QVariantList audioDevices() const { return m_audioDevices; }
    // Reads the engine's outputs, then shows the dialog for the slot (unless the screen went).
    Q_INVOKABLE void openSlotAudioDialog(int slot);
    Q_INVOKABLE void closeAudioDialog();
    // The dialog's rows from the engine's list: "auto" is the default row already.
    static QVariantList audioDeviceRows(const QList<AudioDevice> &devices);

    static constexpr int badgeMs = 2000;
    static constexpr int wheelStep = 5;
    // The name a channel without a group is listed under in the picker.
    static inline const QString NoGroup = QStringLiteral("Autre");

Q_SIGNALS:
    void audioFocusSlotChanged();
    void maximisedSlotChanged();
    void fullScreenChanged();
    void restoringChanged();
    void badgeSlotChanged();
    void pickerChanged();
    void audioDialogChanged();
    void barButtonChanged();

private:
    bool validSlot(int slot) const { return slot >= 0 && slot < MultiViewSlotCount; }
    // A slot that plays here: it has an item that has not gone to a pop-out window.
    bool playingSlot(int slot) const { return validSlot(slot) && tile(slot).hasItem() && !tile(slot).poppedOut(); }
    void saveSlots();
    void clearPickerContent();
    void showVolumeBadge(int slot);
    void setBarButton(int button);
    // The bar's keys while the remote is in it; true when the bar took the action.
    bool routeToBar(AppAction action);
    void pressBarButton(int slot, int button);
    void setBadgeSlot(int slot);
    ContentList pickerGroupItems() const;
    QCoro::Task<> showAudioDialog(int slot);
    QCoro::Task<> loadPickerSource(ProfilePtr profile);
    QCoro::Task<> loadPickerEpisodes(ContentItemPtr series);
    QCoro::Task<> zapSlotTask(int slot, int step);
    QCoro::Task<> importPlaylistTask();
    ProfilePtr profileOf(const std::optional<QString> &profileId) const;

    std::array<MultiViewTile *, MultiViewSlotCount> m_tiles{};
    ContentLoader m_loader;
    PopoutLauncher m_popoutLauncher = &startPopoutProcess;
    int m_audioFocusSlot = 0;
    int m_maximisedSlot = -1;
    bool m_fullScreen = false;
    bool m_restoring = true;
    bool m_savePending = false;
    bool m_closed = false;
    int m_badgeSlot = -1;
    int m_barButton = -1;
    QTimer m_badgeTimer;

    int m_audioDialogSlot = -1;
    QVariantList m_audioDevices;

    int m_pickerSlot = -1;
    std::vector<ProfilePtr> m_pickerProfiles;
    ProfilePtr m_pickerProfile;
    bool m_pickerLoading = false;
    // Counts the loads of the picker (an account's content, a series' episodes): a result for
    // an earlier one is dropped.
    quint64 m_pickerGeneration = 0;
    bool m_pickerEpisodeView = false;
    bool m_pickerEpisodesLoading = false;
    std::optional<PickerEpisodes> m_pickerSeries;
    // Playlist files opened in this picker, forgotten when it closes.
    QStringList m_pickerTemporaryIds;
    std::shared_ptr<FileDialogs> m_dialogs;
    ContentList m_pickerItems;
    QStringList m_pickerGroups;
    QString m_pickerGroup;
};

} // namespace kelm

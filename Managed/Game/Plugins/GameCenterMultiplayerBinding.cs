using System.Runtime.InteropServices;
using KestromEngine;

// Matchmaking, peer messages and voice chat from scripts: each multiplayer
// entry point of the program and the twin that scripts call. In the editor
// (platform 0) the twins call nothing; the two sends then answer the empty
// text, the answer of a send that went out. Answers come later, as messages
// to GameCenterMultiplayerManager; a peer message goes to the object and
// method its sender named, when the receiver's settings allow that pair.
public static class GameCenterMultiplayerBinding
{
    const string Program = "__Internal";
    const int EditorPlatform = 0;

    static bool InEditor { get { return (int)Application.platform == EditorPlatform; } }

    [DllImport(Program)] static extern void _gameCenterMultiplayerShowMatchmakerWithMinMaxPlayers(int minPlayers, int maxPlayers);

    public static void showMatchmakerWithMinMaxPlayers(int minPlayers, int maxPlayers)
    {
        if (!InEditor)
            _gameCenterMultiplayerShowMatchmakerWithMinMaxPlayers(minPlayers, maxPlayers);
    }

    [DllImport(Program)] static extern void _gameCenterMultiplayerShowMatchmakerWithFilters(int minPlayers, int maxPlayers, uint playerGroup, uint playerAttributes);

    public static void showMatchmakerWithFilters(int minPlayers, int maxPlayers, uint playerGroup, uint playerAttributes)
    {
        if (!InEditor)
            _gameCenterMultiplayerShowMatchmakerWithFilters(minPlayers, maxPlayers, playerGroup, playerAttributes);
    }

    [DllImport(Program)] static extern string _gameCenterMultiplayerSendMessageToAllPeers(string gameObject, string methodName, string parameter, [MarshalAs(UnmanagedType.U1)] bool reliably);

    // The empty text when the data went out, else the error's description.
    public static string sendMessageToAllPeers(string gameObject, string methodName, string parameter, bool reliably)
    {
        return InEditor ? "" : _gameCenterMultiplayerSendMessageToAllPeers(gameObject, methodName, parameter, reliably);
    }

    [DllImport(Program)] static extern string _gameCenterMultiplayerSendMessageToPeers(string playerIds, string gameObject, string methodName, string parameter, [MarshalAs(UnmanagedType.U1)] bool reliably);

    // The identifiers travel as one text joined with ",", so none may hold one.
    public static string sendMessageToPeers(string[] playerIds, string gameObject, string methodName, string parameter, bool reliably)
    {
        if (InEditor)
            return "";
        return _gameCenterMultiplayerSendMessageToPeers(string.Join(",", playerIds), gameObject, methodName, parameter, reliably);
    }

    [DllImport(Program)] static extern void _gameCenterMultiplayerDisconnectFromMatch();

    public static void disconnectFromMatch()
    {
        if (!InEditor)
            _gameCenterMultiplayerDisconnectFromMatch();
    }

    [DllImport(Program)] static extern bool _gameCenterMultiplayerIsVOIPAllowed();

    public static bool isVOIPAllowed()
    {
        return !InEditor && _gameCenterMultiplayerIsVOIPAllowed();
    }

    [DllImport(Program)] static extern void _gameCenterMultiplayerEnableVoiceChat([MarshalAs(UnmanagedType.U1)] bool enable);

    public static void enableVoiceChat(bool enable)
    {
        if (!InEditor)
            _gameCenterMultiplayerEnableVoiceChat(enable);
    }

    [DllImport(Program)] static extern void _gameCenterMultiplayerCloseAllOpenVoiceChats();

    public static void closeAllOpenVoiceChats()
    {
        if (!InEditor)
            _gameCenterMultiplayerCloseAllOpenVoiceChats();
    }

    [DllImport(Program)] static extern void _gameCenterMultiplayerAddAndStartVoiceChatChannel(string channelName);

    public static void addAndStartVoiceChatChannel(string channelName)
    {
        if (!InEditor)
            _gameCenterMultiplayerAddAndStartVoiceChatChannel(channelName);
    }

    [DllImport(Program)] static extern void _gameCenterMultiplayerStartVoiceChat(string channelName, [MarshalAs(UnmanagedType.U1)] bool start);

    public static void startVoiceChat(string channelName, bool start)
    {
        if (!InEditor)
            _gameCenterMultiplayerStartVoiceChat(channelName, start);
    }

    [DllImport(Program)] static extern void _gameCenterMultiplayerEnableMicrophone(string channelName, [MarshalAs(UnmanagedType.U1)] bool enable);

    public static void enableMicrophone(string channelName, bool enable)
    {
        if (!InEditor)
            _gameCenterMultiplayerEnableMicrophone(channelName, enable);
    }

    [DllImport(Program)] static extern void _gameCenterMultiplayerSetVolume(string channelName, float volume);

    public static void setVolume(string channelName, float volume)
    {
        if (!InEditor)
            _gameCenterMultiplayerSetVolume(channelName, volume);
    }

    [DllImport(Program)] static extern void _gameCenterMultiplayerSetMute(string channelName, string playerId, [MarshalAs(UnmanagedType.U1)] bool mute);

    public static void setMute(string channelName, string playerId, bool mute)
    {
        if (!InEditor)
            _gameCenterMultiplayerSetMute(channelName, playerId, mute);
    }

    [DllImport(Program)] static extern void _gameCenterMultiplayerReceiveUpdates(string channelName, [MarshalAs(UnmanagedType.U1)] bool receive);

    public static void receiveUpdates(string channelName, bool receive)
    {
        if (!InEditor)
            _gameCenterMultiplayerReceiveUpdates(channelName, receive);
    }

    [DllImport(Program)] static extern void _gameCenterMultiplayerFindMatchProgrammaticallyWithMinMaxPlayers(int minPlayers, int maxPlayers);

    public static void findMatchProgrammaticallyWithMinMaxPlayers(int minPlayers, int maxPlayers)
    {
        if (!InEditor)
            _gameCenterMultiplayerFindMatchProgrammaticallyWithMinMaxPlayers(minPlayers, maxPlayers);
    }

    [DllImport(Program)] static extern void _gameCenterMultiplayerFindMatchProgrammaticallyWithFilters(int minPlayers, int maxPlayers, uint playerGroup, uint playerAttributes);

    public static void findMatchProgrammaticallyWithFilters(int minPlayers, int maxPlayers, uint playerGroup, uint playerAttributes)
    {
        if (!InEditor)
            _gameCenterMultiplayerFindMatchProgrammaticallyWithFilters(minPlayers, maxPlayers, playerGroup, playerAttributes);
    }

    [DllImport(Program)] static extern void _gameCenterMultiplayerCancelProgrammaticMatchRequest();

    public static void cancelProgrammaticMatchRequest()
    {
        if (!InEditor)
            _gameCenterMultiplayerCancelProgrammaticMatchRequest();
    }

    [DllImport(Program)] static extern void _gameCenterMultiplayerFindAllActivity();

    public static void findAllActivity()
    {
        if (!InEditor)
            _gameCenterMultiplayerFindAllActivity();
    }
}

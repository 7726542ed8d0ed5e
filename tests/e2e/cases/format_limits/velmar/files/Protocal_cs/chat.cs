using System.Collections.Generic;
/**
由 chat.proto 文件生成 ...
author:kovar  2024.11.27
*/
namespace game.chat {
 //[ Channels a message can be sent on.]
 public enum Channel {
  CHANNEL_UNSPECIFIED = 0,
  CHANNEL_WORLD = 1,
  CHANNEL_GUILD = 2,
  CHANNEL_WHISPER = 3,
 }

 [System.Serializable]
 public class ChatMessage {
  public long sender_id;
  public Channel channel;
  public string text;
  public long sent_at_ms;
 }

}

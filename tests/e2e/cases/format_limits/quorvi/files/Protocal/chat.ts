/**
由 chat.proto 文件生成 ...
author:kovar 
*/
export namespace game.chat {
 export enum  Channel {
  CHANNEL_UNSPECIFIED = 0,
  CHANNEL_WORLD = 1,
  CHANNEL_GUILD = 2,
  CHANNEL_WHISPER = 3,
 }

 export class ChatMessage{
  public sender_id:number;
  public channel:Channel;
  public text:string;
  public sent_at_ms:number;
 }

}

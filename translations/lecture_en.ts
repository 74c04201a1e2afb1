<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>KalvoraPlayerAbout</name>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>KalvoraPlayerForm</name>
    <message>
        <source>视频</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>索引</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>书签</source>
        <translation>Bookmarks</translation>
    </message>
    <message>
        <source>记事本</source>
        <translation>Notes</translation>
    </message>
    <message>
        <source>课程信息</source>
        <translation>Course information</translation>
    </message>
    <message>
        <source>习题</source>
        <translation>Exercises</translation>
    </message>
    <message>
        <source>常见问题</source>
        <translation>FAQ</translation>
    </message>
    <message>
        <source>讲义</source>
        <translation>Lecture</translation>
    </message>
    <message>
        <source>原始大小</source>
        <translation>&amp;Original size</translation>
    </message>
    <message>
        <source>适应窗口</source>
        <translation>&amp;Fit to window</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>标题</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>&amp;Add</translation>
    </message>
    <message>
        <source>修改</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>视频全屏</source>
        <translation>Video full screen</translation>
    </message>
    <message>
        <source>还原视频</source>
        <translation>Restore the video</translation>
    </message>
    <message>
        <source>视频最大化</source>
        <translation>Maximise the video</translation>
    </message>
    <message>
        <source>关闭视频</source>
        <translation>Close the video window</translation>
    </message>
    <message>
        <source>讲义全屏</source>
        <translation>Lecture full screen</translation>
    </message>
    <message>
        <source>还原讲义</source>
        <translation>Restore the lecture</translation>
    </message>
    <message>
        <source>讲义最大化</source>
        <translation>Maximise the lecture</translation>
    </message>
    <message>
        <source>添加书签</source>
        <translation>Add a bookmark</translation>
    </message>
    <message>
        <source>修改书签</source>
        <translation>Edit the bookmark</translation>
    </message>
    <message>
        <source>确定删除选定的书签吗？</source>
        <translation>Delete the selected bookmark?</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>未能保存书签和记事本：</source>
        <translation>The bookmarks and notes could not be saved: </translation>
    </message>
    <message>
        <source>书签和记事本文件无法读取，已将其原样保存为：</source>
        <translation>The bookmarks and notes file could not be read; it was kept unchanged as: </translation>
    </message>
    <message>
        <source>以下书签的时间超出范围，未列出，仍原样保留在文件中：</source>
        <translation>These bookmarks have times out of range; they are not listed and stay unchanged in the file:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>KelViewer</name>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>标题</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>索引</source>
        <translation>Index</translation>
    </message>
</context>
<context>
    <name>MediaControlBar</name>
    <message>
        <source>Play</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Sound on</source>
        <translation>Sound on</translation>
    </message>
</context>
<context>
    <name>Tovik</name>
    <message>
        <source>播放</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>声音开关</source>
        <translation>Sound on or off</translation>
    </message>
    <message>
        <source>显示或隐藏索引</source>
        <translation>Show or hide the index</translation>
    </message>
    <message>
        <source>视频在左侧</source>
        <translation>Video on the left</translation>
    </message>
    <message>
        <source>视频在右侧</source>
        <translation>Video on the right</translation>
    </message>
    <message>
        <source>选择皮肤</source>
        <translation>Choose the skin</translation>
    </message>
    <message>
        <source>视频全屏</source>
        <translation>Video full screen</translation>
    </message>
    <message>
        <source>视频最大化</source>
        <translation>Maximise the video</translation>
    </message>
    <message>
        <source>电子文档最大化</source>
        <translation>Maximise the screen</translation>
    </message>
    <message>
        <source>恢复</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>index</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>关闭视频</source>
        <translation>Close the video</translation>
    </message>
    <message>
        <source>hoar </source>
        <translation>hoar </translation>
    </message>
    <message>
        <source>blue </source>
        <translation>blue </translation>
    </message>
    <message>
        <source>播放位置</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>音量</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>索引</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>playing...</source>
        <translation>playing...</translation>
    </message>
    <message>
        <source>buffering...%1%</source>
        <translation>buffering...%1%</translation>
    </message>
    <message>
        <source>stop</source>
        <translation>stop</translation>
    </message>
    <message>
        <source>video left</source>
        <translation>Video left</translation>
    </message>
    <message>
        <source>video right</source>
        <translation>Video right</translation>
    </message>
    <message>
        <source>skin</source>
        <translation>Skin</translation>
    </message>
</context>
<context>
    <name>TransportBar</name>
    <message>
        <source>Play (Space)</source>
        <translation>Play (Space)</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Speed ([ and ])</source>
        <translation>Speed ([ and ])</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>Sound off (M)</source>
        <translation>Sound off (M)</translation>
    </message>
    <message>
        <source>Volume (Up and Down)</source>
        <translation>Volume (Up and Down)</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Pause (Space)</source>
        <translation>Pause (Space)</translation>
    </message>
    <message>
        <source>Buffering %1 %</source>
        <translation>Buffering %1 %</translation>
    </message>
    <message>
        <source>Sound on</source>
        <translation>Sound on</translation>
    </message>
    <message>
        <source>Sound off</source>
        <translation>Sound off</translation>
    </message>
    <message>
        <source>Sound on (M)</source>
        <translation>Sound on (M)</translation>
    </message>
</context>
<context>
    <name>lecture</name>
    <message>
        <source>Opening %1 ...</source>
        <translation>Opening %1 ...</translation>
    </message>
    <message>
        <source>Starting</source>
        <translation>Starting</translation>
    </message>
</context>
</TS>
